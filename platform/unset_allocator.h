// Storage for large arrays that are always written before they are read:
// resize(n) and vector(n) leave the new elements unset instead of zeroing
// them (the zeroing costs as much as the write that follows). Elements
// given a value (resize(n, value), assign, push_back) get it as usual.
#pragma once

#include <memory>
#include <new>
#include <utility>

template <typename T>
struct UNSET_ALLOCATOR : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UNSET_ALLOCATOR<U>;
    };
    UNSET_ALLOCATOR() noexcept = default;
    template <typename U>
    UNSET_ALLOCATOR(const UNSET_ALLOCATOR<U>&) noexcept {}

    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... ARGS>
    void construct(U* p, ARGS&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<ARGS>(args)...);
    }
};
