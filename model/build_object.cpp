/*
 * Compiles one editor object into a flat array of 16-bit words for the renderer: a sphere header,
 * the subdivide flag, the vertex count and scaled coordinates, then a normals, shade or empty
 * block, a record count and the face records. Each face's records depend on its type, the mode
 * taken from the object's kind and the global build settings. A RecordWriter writes one face at a
 * time and marks any vertex number outside the mesh, so build_object can rewind over that face.
 * The totals of the last compile land in mesh_compiler.
 */
#include "model/build_object.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/editor_settings.h"
#include "model/model_hooks.h"
#include "winsys/requesters.h"

// Totals of the last compile and the colour snapshot its cycling records share.
MESH_COMPILER mesh_compiler;

void reset_mesh_compiler() { mesh_compiler = MESH_COMPILER{}; }

namespace {

// Chosen from the object's kind: MODE_NULL draws every polygon in the cycling colour, MODE_NORMAL
// adds a vertex normal block, MODE_SHADE adds one shade word a vertex, MODE_NONE an empty block.
enum { MODE_NULL, MODE_NORMAL, MODE_SHADE, MODE_NONE };

// Multiplies each normal component in the shade sum.
const double SHADE_K = 2361.3615;

// One record: the type word and its words. The writer counts what one face
// made and whether any vertex number lay outside the mesh's vertices, so
// that a bad face is taken back without a second look at its words.
struct RecordWriter {
    // A reference to the caller's pointer, so each record advances it and the caller sees where
    // the face ended.
    sint16*& out;
    // compile_textured_face passes 32767; build_object passes the object's vertex count.
    sint32 vertex_count;  // vertex numbers must lie below it
    sint32 records = 0, triangles = 0, quads = 0;
    bool bad = false;

    // Once set, bad stays set for every later record of the face.
    void check(sint16 v) { bad |= v < 0 || v >= vertex_count; }
    // One extra word, as the cycling colour of MESH_CYCLE3.
    void tri(int type, sint16 a, sint16 b, sint16 c, sint16 w1) {
        check(a), check(b), check(c);
        *out++ = sint16(type); *out++ = a; *out++ = b; *out++ = c; *out++ = w1;
        records++;
        triangles++;
    }
    // Two extra words: the texture word and the attribute byte.
    void tri(int type, sint16 a, sint16 b, sint16 c, sint16 w1, sint16 w2) {
        check(a), check(b), check(c);
        *out++ = sint16(type); *out++ = a; *out++ = b; *out++ = c; *out++ = w1; *out++ = w2;
        records++;
        triangles++;
    }
    void quad(int type, sint16 a, sint16 b, sint16 c, sint16 d, sint16 w1) {
        check(a), check(b), check(c), check(d);
        *out++ = sint16(type); *out++ = a; *out++ = b; *out++ = c; *out++ = d; *out++ = w1;
        records++;
        quads++;
    }
    void quad(int type, sint16 a, sint16 b, sint16 c, sint16 d, sint16 w1, sint16 w2) {
        check(a), check(b), check(c), check(d);
        *out++ = sint16(type); *out++ = a; *out++ = b; *out++ = c; *out++ = d; *out++ = w1; *out++ = w2;
        records++;
        quads++;
    }
    // A line counts as a record but as neither a triangle nor a quad.
    void line(sint16 a, sint16 b, sint16 colour) {
        check(a), check(b);
        *out++ = MESH_LINE; *out++ = a; *out++ = b; *out++ = colour;
        records++;
    }
};

// A negative index maps to entry 0 as well.
sint32 remap_entry(const sint16* remap, sint32 index) {
    // Entry 0 is never assigned, so an index past the table maps there.
    return index >= 0 && index < TEXTURE_REMAP_SIZE ? remap[index] : 0;
}

// Nothing is shown when no status hook is set.
void say_status(const char* text) {
    if (model_hooks.status) model_hooks.status(text);
}

// The low word of the counter read once per compile, so all cycling records of one compile share a
// colour.
sint16 snapshot() { return lo16(mesh_compiler.colour_snapshot); }

// lo16(round_to_int(x)) of n values, several at a time where the host allows:
// NaN becomes 0, then half away from zero and the int32 bounds held, as
// round_to_int does.
void round_words(const double* in, size_t n, sint16* out) {
    // One index runs through the vector loops and the scalar tail: n = 13 takes 0 to 7 in one
    // block of eight, 8 to 11 in two pairs, and 12 alone.
    size_t i = 0;
#if defined(__SSE2__)
    // x + copysign(0.5, x), then only the upper bound held: the conversion
    // gives 0x80000000 for NaN and for anything below the int32s, whose low
    // word is 0, as for NaN's 0 and for the lower bound. min(top, t) keeps a
    // NaN t, where min(t, top) would give top.
    const __m128d sign = _mm_set1_pd(-0.0), half = _mm_set1_pd(0.5), top = _mm_set1_pd(2147483647.0);
    const auto two = [&](const double* at) {
        const __m128d x = _mm_loadu_pd(at);
        // (x & -0.0) | 0.5 is 0.5 with x's sign, so 2.5 becomes 3.0 and -2.5 becomes -3.0 before
        // the truncating conversion.
        const __m128d t = _mm_add_pd(x, _mm_or_pd(_mm_and_pd(x, sign), half));
        return _mm_cvttpd_epi32(_mm_min_pd(top, t));
    };
    // Eight at a time: the low halves of the int32s, sign-extended, pack
    // without saturating.
    for (; i + 8 <= n; i += 8) {
        // Each conversion leaves its two int32s in the low 64 bits; joining two gives four.
        __m128i a = _mm_unpacklo_epi64(two(in + i), two(in + i + 2));
        __m128i b = _mm_unpacklo_epi64(two(in + i + 4), two(in + i + 6));
        // Shifting left then arithmetically right by 16 sign-extends each low word, so the pack
        // gives exactly lo16: 40000 becomes -25536.
        a = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
        b = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(a, b));
    }
    for (; i + 2 <= n; i += 2) {
        const __m128i r = two(in + i);
        // Lane 0 directly, lane 1 after the shuffle brings it down.
        out[i] = lo16(_mm_cvtsi128_si32(r));
        out[i + 1] = lo16(_mm_cvtsi128_si32(_mm_shuffle_epi32(r, 1)));
    }
#endif
    // Whatever the vector loops left, or every value when SSE2 is absent.
    for (; i < n; i++) out[i] = lo16(round_to_int(in[i]));
}

// The three words of each of n vertices' coordinates (or normals) times scale.
template <typename GET>
sint16* scaled_vertex_words(sint16* out, const EDIT_VERTEX* v, sint32 n, double scale, GET get) {
    // Vertices go through a stack block of 64 (192 doubles), so no buffer is allocated: 130
    // vertices make chunks of 64, 64 and 2, and none make nothing.
    constexpr sint32 CHUNK = 64;
    double values[3 * CHUNK];
    for (sint32 first = 0; first < n; first += CHUNK) {
        const sint32 count = std::min(CHUNK, n - first);
        for (sint32 k = 0; k < count; k++) get(v[first + k], scale, values + 3 * k);
        round_words(values, size_t(3 * count), out);
        out += 3 * count;
    }
    return out;
}

}  // namespace

// The words after the type word, matching what RecordWriter writes: MESH_GTMAP4 has four vertices,
// a texture and an attribute, so 6. Unknown types give -1.
int mesh_record_words(int type) {
    switch (type) {
    case MESH_LINE: return 3;
    case MESH_CYCLE3: return 4;
    case MESH_CYCLE4: return 5;
    case MESH_GTMAP3: case MESH_WGTMAP3: return 5;
    case MESH_GTMAP4: case MESH_WGTMAP4: return 6;
    default: return -1;
    }
}

int mesh_record_vertices(int type) {
    switch (type) {
    case MESH_LINE: return 2;
    case MESH_CYCLE3: case MESH_GTMAP3: case MESH_WGTMAP3: return 3;
    case MESH_CYCLE4: case MESH_GTMAP4: case MESH_WGTMAP4: return 4;
    default: return -1;
    }
}

// Only bit 0 of the setting reaches the mesh.
int get_subdivide_flag() { return build_settings.subdivide & 1; }

// bounding_sphere fills model.sphere for the slot; the centre is written scaled by the model's
// factor, rounded and cut to its low word.
sint16* write_mesh_header(sint16* out, int slot) {
    bounding_sphere(slot);
    const SPHERE_RESULT& s = model.sphere;
    const double sf = model.scale_factor;
    *out++ = lo16(round_to_int(s.x * sf));
    *out++ = lo16(round_to_int(s.y * sf));
    *out++ = lo16(round_to_int(s.z * sf));
    // A slot outside the table gets factor 0 and so a radius word of 0.
    double factor = (slot >= 0 && slot < MAX_OBJECTS) ? model.object_table[slot].radius_scale : 0.0;
    // The sphere's size, whatever the signs of the factor and the scale (a
    // negative scale mirrors the mesh, its sphere stays as large); held at
    // the largest word, whose low 16 bits would read as a small or negative one.
    *out++ = factor == 0.0 ? sint16(0)
                           : lo16(std::min(round_to_int(std::fabs(s.radius * factor * sf) + 1.0), sint32(32767)));
    // The header is four words: centre x, y, z and radius.
    return out;
}

// Even types are triangles and odd ones quads; the ranges tell single from double sided, so 24 is
// a double triangle and 9 a single quad. Types 0 and 1 fit none of the four.
int is_single_tri_type(int type) {
    return (type >= 2 && type <= 16 && type % 2 == 0) || (type >= 40 && type <= 52 && type % 2 == 0);
}

int is_single_quad_type(int type) {
    return (type >= 3 && type <= 17 && type % 2 == 1) || (type >= 41 && type <= 53 && type % 2 == 1);
}

int is_double_tri_type(int type) {
    return (type >= 18 && type <= 32 && type % 2 == 0) || (type >= 54 && type <= 66 && type % 2 == 0);
}

int is_double_quad_type(int type) {
    return (type >= 19 && type <= 33 && type % 2 == 1) || (type >= 55 && type <= 67 && type % 2 == 1);
}

// The top three bits stay and the low 13 are remapped: 0x2005 with remap[5] = 12 gives 0x200C.
// With no table the word is unchanged.
sint16 remap_tri_texture(sint16 word, const sint16* remap) {
    if (!remap) return word;
    sint32 w = uint16(word);
    return lo16((w & 0xE000) | remap_entry(remap, w & 0x1FFF));
}

// The top field is swapped in pairs (0 with 5, 1 with 4, 2 with 7, 3 with 6), so it changes even
// with no table: 0x2005 becomes 0x8005.
sint16 remap_back_tri_texture(sint16 word, const sint16* remap) {
    static const sint32 back[8] = {5, 4, 7, 6, 1, 0, 3, 2};
    sint32 w = uint16(word);
    sint32 index = w & 0x1FFF;
    if (remap) index = remap_entry(remap, index);
    return lo16((back[(w >> 13) & 7] << 13) | index);
}

// The sign stays and the magnitude is remapped: -5 with remap[5] = 12 gives -12.
sint16 remap_quad_texture(sint16 word, const sint16* remap) {
    if (!remap) return word;
    sint32 w = word;
    return w >= 0 ? lo16(remap_entry(remap, w)) : lo16(-remap_entry(remap, -w));
}

// The sign is flipped as well: 5 gives -5 with no table, or -12 when remap[5] is 12.
sint16 remap_back_quad_texture(sint16 word, const sint16* remap) {
    sint32 w = word;
    if (!remap) return lo16(-w);
    return w >= 0 ? lo16(-remap_entry(remap, w)) : lo16(remap_entry(remap, -w));
}

// Outside WAD mode a marked quad is hidden or drawn in the cycling colour;
// true when the mark decided the records.
// Inlined into the face loop so the writer stays in registers.
#define COMPILE_STEP inline __attribute__((always_inline))

// Bit 0x200 wins over 0x100 and writes nothing. In WAD mode both marks are ignored and the
// textured quad is written. The back quad swaps corners in pairs, reversing the winding.
static COMPILE_STEP bool quad_rule(RecordWriter& rec, sint32 attribute, bool double_sided,
                      sint16 v0, sint16 v1, sint16 v2, sint16 v3) {
    if (build_settings.wad_mode) return false;
    if (attribute & 0x200) return true;
    if (attribute & 0x100) {
        rec.quad(MESH_CYCLE4, v0, v1, v2, v3, snapshot());
        if (double_sided) rec.quad(MESH_CYCLE4, v1, v0, v3, v2, snapshot());
        return true;
    }
    return false;
}

// The attribute word is the low byte with bit 2 cleared: 0x1FF gives 0xFB. WAD mode writes the W
// types as plain GTMAP records. Each double-sided triangle adds v0, v2, v1 with the back texture
// word.
static COMPILE_STEP void textured_records(RecordWriter& rec, sint32 attribute, sint16 type, sint16 v0, sint16 v1, sint16 v2,
                             sint16 v3, sint16 texture, const sint16* remap) {
    const bool wad = build_settings.wad_mode != 0;
    const sint16 a = sint16(attribute & 0xFF & 0xFB);
    switch (type) {
    case 6: case 8:  // TMAP3, GTMAP3
        rec.tri(MESH_GTMAP3, v0, v1, v2, remap_tri_texture(texture, remap), a);
        break;
    case 14: case 16:  // WTMAP3, WGTMAP3
        rec.tri(wad ? MESH_GTMAP3 : MESH_WGTMAP3, v0, v1, v2, remap_tri_texture(texture, remap), a);
        break;
    case 22: case 24:  // DS_TMAP3, DS_GTMAP3
        rec.tri(MESH_GTMAP3, v0, v1, v2, remap_tri_texture(texture, remap), a);
        rec.tri(MESH_GTMAP3, v0, v2, v1, remap_back_tri_texture(texture, remap), a);
        break;
    case 30: case 32: {  // DS_WTMAP3, DS_WGTMAP3
        int t = wad ? MESH_GTMAP3 : MESH_WGTMAP3;
        rec.tri(t, v0, v1, v2, remap_tri_texture(texture, remap), a);
        rec.tri(t, v0, v2, v1, remap_back_tri_texture(texture, remap), a);
        break;
    }
    case 7: case 9:  // TMAP4, GTMAP4
        if (quad_rule(rec, attribute, false, v0, v1, v2, v3)) break;
        rec.quad(MESH_GTMAP4, v0, v1, v2, v3, remap_quad_texture(texture, remap), a);
        break;
    case 15: case 17:  // WTMAP4, WGTMAP4
        if (quad_rule(rec, attribute, false, v0, v1, v2, v3)) break;
        rec.quad(wad ? MESH_GTMAP4 : MESH_WGTMAP4, v0, v1, v2, v3, remap_quad_texture(texture, remap), a);
        break;
    case 23: case 25:  // DS_TMAP4, DS_GTMAP4
        if (quad_rule(rec, attribute, true, v0, v1, v2, v3)) break;
        rec.quad(MESH_GTMAP4, v0, v1, v2, v3, remap_quad_texture(texture, remap), a);
        rec.quad(MESH_GTMAP4, v1, v0, v3, v2, remap_back_quad_texture(texture, remap), a);
        break;
    case 31: case 33: {  // DS_WTMAP4, DS_WGTMAP4
        if (quad_rule(rec, attribute, true, v0, v1, v2, v3)) break;
        int t = wad ? MESH_GTMAP4 : MESH_WGTMAP4;
        rec.quad(t, v0, v1, v2, v3, remap_quad_texture(texture, remap), a);
        rec.quad(t, v1, v0, v3, v2, remap_back_quad_texture(texture, remap), a);
        break;
    }
    default:
        // An unknown textured type shows a requester and writes no record.
        system_request("Illegal type!", 0, 0, 3);
        break;
    }
}

// Writes into the caller's buffer and returns the pointer past its records. Its counts are added
// to mesh_compiler's totals, and to *record_counter when one is given.
sint16* compile_textured_face(sint16* out, sint32 attribute, sint16 type,
                              sint16 v0, sint16 v1, sint16 v2, sint16 v3,
                              sint16 texture, const sint16* remap, sint32* record_counter) {
    RecordWriter rec{out, 32767};
    textured_records(rec, attribute, type, v0, v1, v2, v3, texture, remap);
    if (record_counter) *record_counter += rec.records;
    mesh_compiler.triangles += rec.triangles;
    mesh_compiler.quads += rec.quads;
    return out;
}

// Records of one face; what its type, the object's mode and the settings ask for.
static COMPILE_STEP void compile_face(RecordWriter& rec, const EDIT_FACE& f, int mode, const sint16* remap,
                         sint32& lines) {
    // v3 is read for every face, but only quad records use it.
    const sint16 v0 = f.vertex[0], v1 = f.vertex[1], v2 = f.vertex[2], v3 = f.vertex[3];
    const bool wad = build_settings.wad_mode != 0;

    // Triangles give three lines and quads four, all colour 1; other corner counts give none.
    // These lines count as records but not into the line total.
    if (build_settings.wire_flag || build_settings.wire_only_flag) {
        if (face_corners(f) == 3) {
            rec.line(v0, v1, 1); rec.line(v1, v2, 1); rec.line(v2, v0, 1);
        } else if (face_corners(f) == 4) {
            rec.line(v0, v1, 1); rec.line(v1, v2, 1); rec.line(v2, v3, 1); rec.line(v3, v0, 1);
        }
        if (build_settings.wire_only_flag) return;
    }

    const int type = f.type;
    // Here every face of a polygon type becomes cycling records whatever its texture, and WAD mode
    // gives nothing. LINE and types in none of the ranges also give nothing.
    if (mode == MODE_NULL) {
        if (wad) return;
        if (is_single_tri_type(type)) {
            rec.tri(MESH_CYCLE3, v0, v1, v2, snapshot());
        } else if (is_double_tri_type(type)) {
            rec.tri(MESH_CYCLE3, v0, v1, v2, snapshot());
            rec.tri(MESH_CYCLE3, v0, v2, v1, snapshot());
        } else if (is_single_quad_type(type)) {
            rec.quad(MESH_CYCLE4, v0, v1, v2, v3, snapshot());
        } else if (is_double_quad_type(type)) {
            rec.quad(MESH_CYCLE4, v0, v1, v2, v3, snapshot());
            rec.quad(MESH_CYCLE4, v1, v0, v3, v2, snapshot());
        }
        return;
    }

    switch (type) {
    // These write nothing outside MODE_NULL, though there 18 to 21, 26 and 27 do give cycling
    // records.
    case 0: case 18: case 19: case 20: case 21: case 26: case 27:
        break;
    case 1:  // LINE
        if (!wad) {
            rec.line(v0, v1, f.colour);
            lines++;
        }
        break;
    case 2: case 4: case 10:  // FLAT3, GOURAUD3, FLATLIT3
        if (!wad) rec.tri(MESH_CYCLE3, v0, v1, v2, snapshot());
        break;
    case 3: case 5: case 11:  // FLAT4, GOURAUD4, FLATLIT4
        if (!wad) rec.quad(MESH_CYCLE4, v0, v1, v2, v3, snapshot());
        break;
    default: {
        // The attribute is the flags shifted down 4, so the marks 0x100 and 0x200 are flag bits 12
        // and 13. Without env_mode, bit 1 is cleared.
        sint32 attribute = sint32(f.flags >> 4);
        if (!build_settings.env_mode) attribute &= ~2;
        // The face's colour field serves as its texture word.
        textured_records(rec, attribute, f.type, v0, v1, v2, v3, f.colour, remap);
        break;
    }
    }
}

// Returns the pointer past the mesh's last word, or null when the slot is out of range or unused,
// or the mesh is too big or cannot be allocated.
sint16* build_object(int slot, const sint16* remap) {
    if (slot < 0 || slot >= MAX_OBJECTS) return nullptr;
    EDIT_OBJECT& obj = model.object_table[slot];
    if (!obj.used) return nullptr;

    // Counts are held between 0 and the vector sizes, so a stale count never reads past the
    // arrays.
    const sint32 nv = obj.vertex_count < 0 ? 0 : sint32(std::min<size_t>(size_t(obj.vertex_count), obj.vertices.size()));
    const sint32 nf = obj.face_count < 0 ? 0 : sint32(std::min<size_t>(size_t(obj.face_count), obj.faces.size()));
    char text[MODEL_STATUS_SIZE];
    if (nv > MESH_MAX_VERTICES) {
        obj.mesh.clear();
        std::snprintf(text, sizeof text, "%s too big: %d vertices (at most %d)", obj.name, nv, MESH_MAX_VERTICES);
        say_status(text);
        return nullptr;
    }

    // Room for the largest mesh this object can give; kept for later compiles.
    const size_t bound = size_t(MESH_HEADER_WORDS) + 3 * size_t(nv) + 1 + 3 * size_t(nv) + 1 +
                         size_t(MESH_MAX_FACE_WORDS) * size_t(nf);
    // If the resize throws, the mesh becomes an empty buffer and null is returned.
    try {
        obj.mesh.resize(bound);
    } catch (const std::exception&) {
        obj.mesh = MESH_BUFFER();
        say_status("AllocFail in build_object()");
        return nullptr;
    }

    int mode;
    // Any kind not listed gets MODE_NONE and so an empty block.
    switch (obj.kind) {
    case KIND_NULL: mode = MODE_NULL; break;
    case KIND_LIGHT_SOURCED: case KIND_ENV_MAPPED: case KIND_TRANSPARENT: case KIND_TRANSPARENT_ENV:
        mode = MODE_NORMAL; break;
    case KIND_PRE_LIT: mode = MODE_SHADE; break;
    default: mode = MODE_NONE; break;
    }
    // Read once, relaxed, so every cycling record of this compile shares one colour.
    mesh_compiler.colour_snapshot = colour_counter.load(std::memory_order_relaxed);

    sint16* const start = obj.mesh.data();
    sint16* out = write_mesh_header(start, slot);
    *out++ = sint16(get_subdivide_flag());
    *out++ = lo16(nv);
    const double sf = model.scale_factor;
    out = scaled_vertex_words(out, obj.vertices.data(), nv, sf, [](const EDIT_VERTEX& v, double k, double* to) {
        to[0] = v.x * k, to[1] = v.y * k, to[2] = v.z * k;
    });

    if (mode == MODE_NORMAL) {
        // Fills nx, ny and nz before they are scaled by MESH_NORMAL_ONE; a positive count word
        // marks the normal block.
        calc_vertex_normals(slot);
        *out++ = lo16(nv);
        out = scaled_vertex_words(out, obj.vertices.data(), nv, double(MESH_NORMAL_ONE),
                                  [](const EDIT_VERTEX& v, double k, double* to) {
                                      to[0] = v.nx * k, to[1] = v.ny * k, to[2] = v.nz * k;
                                  });
    } else if (mode == MODE_SHADE) {
        *out++ = lo16(-nv);
        // The count word -nv marks a shade block. Shades use the stored normals without computing
        // them again. At intensity 100 a normal of (0, 1, 0) gives about 6454, and every result is
        // held to 0 to 8191.
        const double f = build_settings.shade_intensity * 0.01;
        for (sint32 i = 0; i < nv; i++) {
            const EDIT_VERTEX& v = obj.vertices[size_t(i)];
            sint32 shade = clamp_to_int32(f * v.ny * SHADE_K + f * v.nx * SHADE_K + 4093.0 - f * v.nz * SHADE_K);
            *out++ = sint16(shade < 0 ? 0 : shade > 8191 ? 8191 : shade);
        }
    } else {
        *out++ = 0;
    }

    // Kept back and filled once the face loop knows the record count.
    sint16* const count_word = out++;
    if (build_settings.wad_mode) {
        // These writes change the global settings, and they stay changed after the compile.
        build_settings.wire_flag = 0;
        build_settings.wire_only_flag = 0;
        build_settings.env_mode = 1;
    }

    sint32 records = 0, triangles = 0, quads = 0, lines = 0;
    sint32 bad = 0;
    for (sint32 i = 0; i < nf; i++) {
        sint16* const face_start = out;
        // A fresh writer per face, limited to this mesh's vertices, so its counts and bad mark
        // cover one face only.
        RecordWriter rec{out, nv};
        sint32 face_lines = 0;
        compile_face(rec, obj.faces[size_t(i)], mode, remap, face_lines);
        // The renderer must never see a vertex number past the mesh's vertices.
        if (rec.bad) {
            // Rewinding drops every record the bad face wrote.
            out = face_start;
            bad++;
            continue;
        }
        records += rec.records;
        triangles += rec.triangles;
        quads += rec.quads;
        lines += face_lines;
    }
    // These replace mesh_compiler's totals; a face dropped as bad counts only in bad_faces.
    mesh_compiler.triangles = triangles;
    mesh_compiler.quads = quads;
    mesh_compiler.lines = lines;
    mesh_compiler.bad_faces = bad;

    // A mesh with too many records is cleared and null returned, though the totals above are
    // already stored.
    if (records > MESH_MAX_RECORDS) {
        obj.mesh.clear();
        std::snprintf(text, sizeof text, "%s too big: %d face records (at most %d)", obj.name, records,
                      MESH_MAX_RECORDS);
        say_status(text);
        return nullptr;
    }
    *count_word = sint16(records);
    obj.mesh.resize(size_t(out - start));
    if (bad) {
        std::snprintf(text, sizeof text, "%s: %d faces with bad vertex numbers left out", obj.name, bad);
        say_status(text);
    }

    if (model_hooks.redraw) model_hooks.redraw();
    return obj.mesh.data() + obj.mesh.size();
}
