#pragma once
// The merged picture of a PSD file (the image data section every layered
// file carries for readers that show one image): 8-bit RGB with or without
// alpha, raw or PackBits, as a bitmap image. Layers are not read.

#include <cstddef>
#include <cstdint>

#include "draw/Image.h"
#include "foundation/Result.h"

namespace draw {

// Whether the bytes start like a PSD file ("8BPS", version 1).
bool isPSDData(const std::uint8_t* data, std::size_t size);
fnd::Result<Image::Ptr> decodePSDComposite(const std::uint8_t* data, std::size_t size);

}  // namespace draw
