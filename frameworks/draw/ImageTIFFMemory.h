#pragma once
// Internal to the image code: libtiff over a memory buffer, with per-handle
// error handlers (libtiff's global handlers would print to stderr and are
// shared by every thread).

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/Value.h"

namespace draw::detail {

struct TIFFMemory {
    // Reading: data/size; writing: out grows as libtiff writes.
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    fnd::Bytes* out = nullptr;
    std::size_t pos = 0;
    bool readPastEnd = false;
    std::string firstError;

    std::size_t length() const { return out ? out->size() : size; }

    static tmsize_t read(thandle_t h, void* buf, tmsize_t n) {
        auto* m = static_cast<TIFFMemory*>(h);
        if (n < 0) return 0;
        const std::size_t len = m->length();
        const std::size_t avail = m->pos < len ? len - m->pos : 0;
        std::size_t count = std::min<std::size_t>(avail, std::size_t(n));
        if (count < std::size_t(n)) m->readPastEnd = true;
        const std::uint8_t* src = m->out ? m->out->data() : m->data;
        if (count) std::memcpy(buf, src + m->pos, count);
        m->pos += count;
        return tmsize_t(count);
    }
    static tmsize_t write(thandle_t h, void* buf, tmsize_t n) {
        auto* m = static_cast<TIFFMemory*>(h);
        if (!m->out || n < 0) return -1;
        if (m->pos + std::size_t(n) > m->out->size()) m->out->resize(m->pos + std::size_t(n));
        std::memcpy(m->out->data() + m->pos, buf, std::size_t(n));
        m->pos += std::size_t(n);
        return n;
    }
    static toff_t seek(thandle_t h, toff_t off, int whence) {
        auto* m = static_cast<TIFFMemory*>(h);
        long long base = whence == SEEK_CUR ? (long long)m->pos : whence == SEEK_END ? (long long)m->length() : 0;
        long long target = base + (long long)off;
        if (target < 0) return toff_t(-1);
        // Reading may seek past the end (the next read then fails); writing
        // may seek past the end and fill the gap with zeros.
        if (m->out && std::size_t(target) > m->out->size()) m->out->resize(std::size_t(target));
        m->pos = std::size_t(target);
        return toff_t(m->pos);
    }
    static int close(thandle_t) { return 0; }
    static toff_t sizeOf(thandle_t h) { return toff_t(static_cast<TIFFMemory*>(h)->length()); }
    static int map(thandle_t, void**, toff_t*) { return 0; }
    static void unmap(thandle_t, void*, toff_t) {}

    static int onError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
        auto* m = static_cast<TIFFMemory*>(user);
        if (m->firstError.empty()) {
            char buf[256];
            std::vsnprintf(buf, sizeof buf, fmt, ap);
            m->firstError = std::string(module ? module : "") + (module ? ": " : "") + buf;
        }
        return 1;
    }
    static int onWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

    // Opens the buffer; mode "r" or "w". Null on failure (reason in firstError).
    TIFF* open(const char* mode, std::size_t maxSingleAlloc) {
        TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetErrorHandlerExtR(opts, onError, this);
        TIFFOpenOptionsSetWarningHandlerExtR(opts, onWarning, this);
        TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(maxSingleAlloc));
        TIFF* tif = TIFFClientOpenExt("memory", mode, this, read, write, seek, close, sizeOf, map, unmap, opts);
        TIFFOpenOptionsFree(opts);
        return tif;
    }
};

}  // namespace draw::detail
