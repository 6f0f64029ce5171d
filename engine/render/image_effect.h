// A component on a camera's node that changes the camera's finished image: the
// renderer draws the image through the returned material in one full-screen pass.
#pragma once

#include <memory>

#include "engine/render/material.h"

class IImageEffect {
public:
    virtual ~IImageEffect() = default;
    // Called each time the camera has rendered an image. The material to draw it
    // through, or nullptr to pass the image on unchanged.
    virtual std::shared_ptr<Material> OnRenderImage() = 0;
};
