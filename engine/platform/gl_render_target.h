// An offscreen framebuffer with a colour texture and a depth buffer, made again only when its
// size changes.
#pragma once

#include <stdexcept>
#include <string>

#include "engine/platform/gl_api.h"

// Pairs a colour texture that later passes can sample with a depth buffer that is only drawn
// against. Resize must run before the first use and may be called every frame. There is no
// destructor: the owner calls Release while the GL context is current, and a copy would share the
// same GL names.
struct GlRenderTarget {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;

    void Resize(int w, int h) {
        if (fbo && w == width && h == height) return;
        Release();
        width = w;
        height = h;
        gl::GenTextures(1, &color);
        gl::BindTexture(GL_TEXTURE_2D, color);
        // Reserves storage without filling it, so a new target has to be cleared or fully drawn
        // before it is read.
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter expects mipmaps; with this single level the texture would
        // be incomplete when sampled.
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl::GenRenderbuffers(1, &depth);
        gl::BindRenderbuffer(GL_RENDERBUFFER, depth);
        gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        gl::GenFramebuffers(1, &fbo);
        gl::BindFramebuffer(GL_FRAMEBUFFER, fbo);
        gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("renderer: a " + std::to_string(w) + "x" + std::to_string(h) +
                                     " framebuffer is incomplete");
    }
    // Zeroed names make a second call harmless and the next Resize build anew.
    void Release() {
        if (fbo) gl::DeleteFramebuffers(1, &fbo);
        if (color) gl::DeleteTextures(1, &color);
        if (depth) gl::DeleteRenderbuffers(1, &depth);
        fbo = color = depth = 0;
    }
};
