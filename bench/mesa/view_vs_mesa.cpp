// The 3D view's redraw of the 5000-face textured grid beside Mesa's software
// rasteriser drawing the same screen triangles, in one process, alternating
// rounds. Mesa gets the triangles of our sorted draw list (kinds 5 and 8
// fanned as the effect rasteriser fans them), one 256 x 256 texture with
// nearest sampling, the shade as a per-vertex factor, no depth test, into a
// viewport-sized colour buffer: glClear, glDrawArrays and glFinish timed per
// frame. Surfaceless EGL, GL 3.3 core.
//
//   bench_view_vs_mesa [threads] [rounds] [picture-prefix]
//     threads: LP_NUM_THREADS (1); with a prefix both pictures are written
//     as <prefix>ours.ppm and <prefix>mesa.ppm, to be looked at side by side.
//
// With one thread the whole process is held to one core, Mesa's worker
// included; with more only our thread is, and Mesa's workers go where the
// system puts them.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/screen/demo_model.h"
#include "support/fresh_app.h"
#include "support/winsys_support.h"

namespace {

// Only differences of this value are used, so the steady clock's epoch does not matter.
double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Pins the calling thread to the one CPU given; threads it creates afterwards start with the same
// mask.
void hold_to_core(int core) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// The field order is relied on by the attribute pointers in prepare: position at offset 0, texel
// at two floats, shade at four floats, 20 bytes a vertex.
struct VERTEX {
    float x, y, u, v, shade;
};

// The screen triangles of the last redraw, in drawing order, in GL's clip
// space over a width x height buffer.
std::vector<VERTEX> dump_triangles(double& pixels) {
    std::vector<VERTEX> out;
    pixels = 0;
    const float w = float(viewport.width), h = float(viewport.height);
    for (sint32 i = 0; i < draw_state.entry_count; i++) {
        const sint16* r = draw_list_record(i);
        // Only the two textured draw kinds are handed to Mesa; every other record is left out of
        // both the triangles and the pixel count.
        if (r[0] != DRAW_GTMAP && r[0] != DRAW_WGTMAP) continue;
        const sint32 n = r[1];
        // The upper bound keeps the points within the fixed array c; a record outside 3 to
        // EFFECT_MAX_POINTS is dropped whole.
        if (n < 3 || n > EFFECT_MAX_POINTS) continue;
        VERTEX c[EFFECT_MAX_POINTS];
        for (sint32 k = 0; k < n; k++) {
            // Each point is five sint16 values after the record's two-value header: x, y, shade,
            // u, v.
            const sint16* f = r + 2 + 5 * k;
            // f[2] reads as darkness out of 8192: 0 gives 1.0, 4096 gives 0.5, 8192 or more gives
            // 0, and a negative value clamps to full brightness.
            const float shade = float(std::clamp<int>(8192 - f[2], 0, 8192)) / 8192.0f;
            // Pixel centres go to clip space with y flipped, as GL's y runs up; with w = 640, x =
            // 0 gives 0.5 / 640 * 2 - 1 = -0.998. Texture coordinates take the high byte of the
            // unsigned value, so 0x4080 gives texel 64, sampled at its centre (64.5 / 256).
            c[k] = VERTEX{(float(f[0]) + 0.5f) / w * 2 - 1, 1 - (float(f[1]) + 0.5f) / h * 2,
                          (float(uint16(f[3]) >> 8) + 0.5f) / 256, (float(uint16(f[4]) >> 8) + 0.5f) / 256, shade};
        }
        // Fans from point 0, so n points give n - 2 triangles: a five-point record gives three.
        for (sint32 k = 0; k + 2 < n; k++) {
            const VERTEX t[3] = {c[0], c[k + 1], c[k + 2]};
            out.insert(out.end(), t, t + 3);
            // Edges are scaled back from clip space to pixels by w / 2 and h / 2, and half the
            // cross product is the triangle's area in pixels.
            const double ax = (t[1].x - t[0].x) * w / 2, ay = (t[1].y - t[0].y) * h / 2;
            const double bx = (t[2].x - t[0].x) * w / 2, by = (t[2].y - t[0].y) * h / 2;
            pixels += std::abs(ax * by - ay * bx) / 2;
        }
    }
    return out;
}

// Positions arrive already in clip space, so no matrix is applied.
const char* VERTEX_SHADER = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texel;
layout(location = 2) in float shade;
out vec2 uv;
out float light;
void main() { uv = texel; light = shade; gl_Position = vec4(position, 0.0, 1.0); }
)";
// Blending is disabled in prepare, so the scaled alpha has no effect.
const char* FRAGMENT_SHADER = R"(#version 330 core
in vec2 uv;
in float light;
uniform sampler2D map;
out vec4 colour;
void main() { colour = texture(map, uv) * light; }
)";

// On a compile failure this prints the log and ends the whole process rather than returning.
GLuint compile(GLenum kind, const char* text) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "shader: %s\n", log);
        std::exit(1);
    }
    return s;
}

// open must succeed before prepare, and prepare must run before frame, which draws count vertices.
struct MESA {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLsizei count = 0;

    // Returns false at the first step that fails; on success the context is current on this thread
    // with no surface, so drawing needs the framebuffer object that prepare makes.
    bool open() {
        // The surfaceless platform is reached through an extension entry point that must be looked
        // up at run time.
        auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!get_display) return false;
        display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) return false;
        if (!eglBindAPI(EGL_OPENGL_API)) return false;
        // The pbuffer bit is only part of choosing a config; no pbuffer is ever created.
        const EGLint config_wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
        EGLConfig config;
        EGLint configs = 0;
        if (!eglChooseConfig(display, config_wanted, &config, 1, &configs) || configs < 1) return false;
        // Version 3.3 core matches the "#version 330 core" of both shaders.
        const EGLint context_wanted[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                         EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                         EGL_NONE};
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_wanted);
        if (context == EGL_NO_CONTEXT) return false;
        return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    }

    // Builds every piece of GL state once, so that frame times only the clear, the draw and the
    // finish. rgba must hold 256 x 256 x 4 bytes.
    void prepare(const std::vector<VERTEX>& triangles, const std::vector<uint8>& rgba, int w, int h) {
        GLuint fb, colour, texture, array, buffer;
        glGenFramebuffers(1, &fb);
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        // The colour buffer is viewport-sized; write_pictures later reads it back through the
        // still-bound framebuffer.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            std::fprintf(stderr, "framebuffer incomplete\n");
            std::exit(1);
        }
        glViewport(0, 0, w, h);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // The default minifying filter uses mipmaps, and with only level 0 given the texture would
        // be incomplete and would sample black; nearest filtering avoids that.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        GLuint program = glCreateProgram();
        glAttachShader(program, compile(GL_VERTEX_SHADER, VERTEX_SHADER));
        glAttachShader(program, compile(GL_FRAGMENT_SHADER, FRAGMENT_SHADER));
        glLinkProgram(program);
        glUseProgram(program);
        // Texture unit 0 is the default active unit, where the texture above is bound.
        glUniform1i(glGetUniformLocation(program, "map"), 0);
        // The core profile draws only with a vertex array object bound, and the attribute pointers
        // are stored in it.
        glGenVertexArrays(1, &array);
        glBindVertexArray(array);
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(triangles.size() * sizeof(VERTEX)), triangles.data(), GL_STATIC_DRAW);
        const GLsizei stride = sizeof(VERTEX);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
        glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
        for (GLuint a = 0; a < 3; a++) glEnableVertexAttribArray(a);
        glClearColor(0.2f, 0.3f, 0.3f, 1);
        // count is vertices, not triangles: three per triangle.
        count = GLsizei(triangles.size());
    }

    // glFinish makes the timing cover the rasterising itself, since the clear and draw calls may
    // return before the pixels are written.
    void frame() const {
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, count);
        glFinish();
    }
};

// The palette as 8-bit RGB; grey by index when the game palette is all
// black (no sheet loaded), so that the pictures show something.
uint8 colour_of(uint8 index, int k) {
    // Computed once on first call; a palette loaded later is not noticed. The palette's 6-bit
    // values are scaled by four: 63 gives 252.
    static const bool black = std::all_of(game_palette, game_palette + PALETTE_BYTES, [](uint8 b) { return b == 0; });
    return black ? index : uint8(std::min(255, game_palette[3 * index + k] * 4));
}

// Writes a binary P6 file; if the file cannot be opened, nothing is written and no error is
// reported.
void write_ppm(const std::string& path, int w, int h, const std::vector<uint8>& rgb) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P6\n%d %d\n255\n", w, h);
        std::fwrite(rgb.data(), 1, rgb.size(), f);
        std::fclose(f);
    }
}

// Must run while the Mesa context is current and after the last frames, so both pictures show the
// final redraw.
void write_pictures(const std::string& prefix, int w, int h) {
    std::vector<uint8> ours(size_t(w) * h * 3), mesa(size_t(w) * h * 4), flipped(size_t(w) * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // Rows of our buffer are pitch bytes apart, which may be more than the width.
            const uint8 c = viewport.origin[size_t(y) * viewport.pitch + x];
            for (int k = 0; k < 3; k++) ours[(size_t(y) * w + x) * 3 + k] = colour_of(c, k);
        }
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, mesa.data());
    for (int y = 0; y < h; y++)  // GL rows run bottom up
        for (int x = 0; x < w; x++)
            for (int k = 0; k < 3; k++) flipped[(size_t(y) * w + x) * 3 + k] = mesa[(size_t(h - 1 - y) * w + x) * 4 + k];
    write_ppm(prefix + "ours.ppm", w, h, ours);
    write_ppm(prefix + "mesa.ppm", w, h, flipped);
}

struct FIGURES {
    double median, minimum;
};
// The vector is taken by copy so that sorting leaves the caller's samples alone. For an even count
// the upper middle is used: 400 samples give t[200].
FIGURES figures(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return FIGURES{t[t.size() / 2], t.front()};
}

}  // namespace

int main(int argc, char** argv) {
    const std::string threads = argc > 1 ? argv[1] : "1";
    // A rounds argument of zero, a negative number or text becomes 1, so figures always has
    // samples.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const int frames_per_round = 20;
    // Both variables are set before EGL is opened, so Mesa finds them when it chooses the software
    // rasteriser and its thread count.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("LP_NUM_THREADS", threads.c_str(), 1);
    const bool one_core = threads == "1";
    // sched_getcpu returns -1 on failure, and core 0 is used then.
    const int core = sched_getcpu() < 0 ? 0 : sched_getcpu();
    if (one_core) hold_to_core(core);  // Mesa's worker is made with this mask

    app_fresh_state();
    SCREEN* screen = winsys_open_test_screen();
    setup_hiresstuff(screen);
    build_textured_grid(5000);
    object_view = POSITION_3D{0, 0, 900, 0x0800, 0x0400, 0};
    // This redraw fills the draw list that dump_triangles reads, so it must come first.
    print_objects();
    double pixels = 0;
    const std::vector<VERTEX> triangles = dump_triangles(pixels);
    const int w = viewport.width, h = viewport.height;

    // The first 256 rows of the texture page through the game palette.
    std::vector<uint8> rgba(256 * 256 * 4, 255);
    const uint8* page = draw_state.textures.page;
    for (int i = 0; i < 256 * 256; i++) {
        // With no page, or past its end, the index's low byte is used, which gives a repeating
        // ramp of palette entries.
        const uint8 t = page && i < draw_state.textures.page_size ? page[i] : uint8(i);
        for (int k = 0; k < 3; k++) rgba[size_t(4 * i + k)] = colour_of(t, k);
    }

    MESA mesa;
    if (!mesa.open()) {
        std::fprintf(stderr, "no surfaceless EGL with a GL 3.3 core context here\n");
        return 1;
    }
    // With several threads only this thread is pinned, and only now, so any thread made earlier
    // keeps the unpinned mask it was made with.
    hold_to_core(core);
    mesa.prepare(triangles, rgba, w, h);
    std::printf("renderer: %s | %s, LP_NUM_THREADS=%s, %s\n", glGetString(GL_RENDERER), glGetString(GL_VERSION),
                threads.c_str(), one_core ? "whole process on one core" : "our thread on one core");
    std::printf("scene: %zu triangles, %.0f pixels (%.1f a triangle), viewport %d x %d\n", triangles.size() / 3,
                pixels, pixels / double(triangles.size() / 3), w, h);

    // Five untimed frames of each come before measuring.
    for (int i = 0; i < 5; i++) {  // warm both
        print_objects();
        mesa.frame();
    }
    std::vector<double> ours, theirs;
    // Each round times a block of our redraws and then a block of Mesa frames, so slow drifts in
    // the machine fall on both; each side gets rounds x 20 samples.
    for (int r = 0; r < rounds; r++) {
        for (int f = 0; f < frames_per_round; f++) {
            double t0 = now_ms();
            print_objects();
            ours.push_back(now_ms() - t0);
        }
        for (int f = 0; f < frames_per_round; f++) {
            double t0 = now_ms();
            mesa.frame();
            theirs.push_back(now_ms() - t0);
        }
    }
    const FIGURES a = figures(ours), b = figures(theirs);
    std::printf("our redraw (print_objects): median %.3f ms, min %.3f ms\n", a.median, a.minimum);
    std::printf("Mesa frame (clear, draw, finish): median %.3f ms, min %.3f ms\n", b.median, b.minimum);
    // A ratio above 1 means Mesa's frame took longer than our redraw.
    std::printf("ratio Mesa / ours: median %.2f, min %.2f (%d rounds of %d frames each)\n", b.median / a.median,
                b.minimum / a.minimum, rounds, frames_per_round);
    if (argc > 3) write_pictures(argv[3], w, h);
    // The context is released before it is destroyed, and the display is terminated last.
    eglMakeCurrent(mesa.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(mesa.display, mesa.context);
    eglTerminate(mesa.display);
    return 0;
}
