/*
 * Keeps anonymous memory blocks, all of one picture size, mapped ahead of need, and hands them to
 * cairo as surface pixels. A block belongs to the Spares object until imageSurface succeeds, and
 * then to the surface, which unmaps it through its user data. The blocks' length is not stored but
 * worked out from the current size.
 */
#include "canvas/SparePixels.h"

#include <sys/mman.h>
#include <unistd.h>

namespace sparepixels {
namespace {

std::size_t overSpares = 0;
const cairo_user_data_key_t kMappingKey{};

struct Mapping {
    void* data;
    std::size_t bytes;
};

// Rounds up to whole pages: with 4096-byte pages, 5000 gives 9095 / 4096 = 2 pages, or 8192.
std::size_t pageRounded(std::size_t n) {
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t p = page > 0 ? static_cast<std::size_t>(page) : 4096;
    return (n + p - 1) / p * p;
}

// Cairo calls this as the surface goes. The length comes from the record, so the Spares object may
// have changed size or gone by then.
void unmap(void* data) {
    auto* m = static_cast<Mapping*>(data);
    munmap(m->data, m->bytes);
    delete m;
}

}  // namespace

Spares::~Spares() { drop(); }

std::size_t Spares::bytes() const {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width_);
    if (stride <= 0 || height_ <= 0) return 0;
    return pageRounded(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height_));
}

void Spares::setSize(int width, int height) {
    if (width == width_ && height == height_) return;
    // Must come before the new size is set: drop() takes the length to unmap from width_ and
    // height_.
    drop();
    width_ = width > 0 ? width : 0;
    height_ = height > 0 ? height : 0;
}

bool Spares::makeOne(std::size_t count) {
    const std::size_t n = bytes();
    if (n == 0 || held_.size() >= count) return false;
    // Mapped with every page in place: the kernel's pages come zeroed,
    // which is what a new picture's pixels are.
    void* data = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (data == MAP_FAILED) return false;
    held_.push_back(data);
    return true;
}

void Spares::drop() {
    const std::size_t n = bytes();
    for (void* data : held_) munmap(data, n);
    held_.clear();
}

cairo_surface_t* Spares::imageSurface(cairo_format_t format, int width, int height) {
    const bool fits = (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24) && width == width_ &&
                      height == height_ && !held_.empty();
    if (!fits) return cairo_image_surface_create(format, width, height);
    // Both formats take four bytes a pixel: one spare serves either.
    const int stride = cairo_format_stride_for_width(format, width);
    auto* mapping = new Mapping{held_.back(), bytes()};
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(static_cast<unsigned char*>(mapping->data), format, width, height, stride);
    // The block stays in held_ until both steps succeed, so a failure frees only the record and
    // the block remains a spare.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &kMappingKey, mapping, unmap) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        delete mapping;
        return cairo_image_surface_create(format, width, height);
    }
    held_.pop_back();
    ++overSpares;
    return surface;
}

std::size_t Spares::surfacesOverSpares() { return overSpares; }

}  // namespace sparepixels
