#include "platform/images.h"

#include <png.h>

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <utility>

#include "platform/drawing_context.h"
#include "platform/internal.h"
#include "platform/registry.h"

namespace platform {
namespace {

// Larger pictures are refused before any pixel memory is taken, so that a few bytes claiming a
// gigantic picture cannot make us allocate for it.
constexpr png_uint_32 kLargestSide = 16384;

Registry<QImage>& Images() {
    static Registry<QImage> images([](QImage&) {});
    return images;
}

// The memory block the decoder reads from, and how far it has got.
struct Block {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t offset = 0;
};

void ReadFromBlock(png_structp png, png_bytep out, png_size_t length) {
    auto* block = static_cast<Block*>(png_get_io_ptr(png));
    // A request the block cannot satisfy means the file is cut short: stop instead of reading on.
    if (length > block->size - block->offset) png_error(png, "file cut short");
    std::memcpy(out, block->data + block->offset, length);
    block->offset += length;
}

constexpr std::size_t kSignatureSize = 8;

// Deflate spends at least two bits on a run of 258 bytes, so no compressed byte stands for more than
// 1032 bytes of pixel data.
constexpr std::uint64_t kLargestDeflateRatio = 1032;

void FailDecoding(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

// libpng reports every error by a longjmp back into this function. It therefore holds no object
// with a destructor of its own and changes no local after setjmp: everything it makes goes into
// *picture, which lives in the caller's frame and is cleaned up there whatever happens.
bool ReadPicture(png_structp png, png_infop info, QImage* picture) {
    if (setjmp(png_jmpbuf(png))) return false;

    png_set_user_limits(png, kLargestSide, kLargestSide);
    // Only the chunks the picture is made of are read. libpng takes any other chunk's stated length on
    // trust and allocates and clears all of it before reading a byte (139 bytes claiming a 2 GB text
    // chunk would cost 2 GB); skipped, a chunk is read through in small pieces and a false length
    // runs into the end of the block.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);

    // The pixels must fit in what is left of the file: a header claiming a picture far larger than
    // the data could hold is refused before memory is taken for it.
    const auto* block = static_cast<const Block*>(png_get_io_ptr(png));
    const std::uint64_t pixelBytes = std::uint64_t{png_get_image_width(png, info)} *
                                     png_get_image_height(png, info) * png_get_bit_depth(png, info) *
                                     png_get_channels(png, info) / 8;
    if (pixelBytes / kLargestDeflateRatio > block->size - block->offset) png_error(png, "too little data");

    // Whatever the file holds, we want 8-bit RGB, plus alpha when it carries transparency.
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_scale_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int channels = png_get_channels(png, info);
    if (png_get_bit_depth(png, info) != 8 || (channels != 3 && channels != 4)) {
        png_error(png, "unexpected pixel layout");
    }
    *picture = QImage(static_cast<int>(width), static_cast<int>(height),
                      channels == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (picture->isNull()) png_error(png, "no memory for the picture");
    if (png_get_rowbytes(png, info) > static_cast<png_size_t>(picture->bytesPerLine())) {
        png_error(png, "row does not fit");
    }

    // An interlaced file fills every row once per pass; the rows keep what earlier passes left.
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, picture->scanLine(static_cast<int>(y)), nullptr);
        }
    }
    // Reading up to IEND makes a file cut short after its pixels fail like any other cut.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

QImage DecodePng(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size < kSignatureSize || png_sig_cmp(data, 0, kSignatureSize) != 0) return {};

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &FailDecoding,
                                             &IgnoreWarning);
    if (png == nullptr) return {};
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return {};
    }
    Block block{data, size, 0};
    png_set_read_fn(png, &block, &ReadFromBlock);

    QImage picture;
    const bool read = ReadPicture(png, info, &picture);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read) return {};

    // Held in the canvases' own layout (RGB in 32-bit words, with or without alpha), so that drawing
    // a picture is a plain copy: a conversion on every draw would also send its work to the
    // toolkit's worker threads and wait for them, a delay before each face is shown.
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

bool DecodePngImage(int number, const std::uint8_t* data, std::size_t size, double pixelRatio) {
    Images().Release(number);
    QImage picture = DecodePng(data, size);
    if (picture.isNull() || !(pixelRatio > 0.0)) return false;
    picture.setDevicePixelRatio(pixelRatio);
    Images().Put(number, std::move(picture));
    return true;
}

bool CopyImageRegion(int target, int source, Rect region) {
    QImage copy;
    if (const QImage* image = Images().Find(source)) {
        // Worked out in 64 bits so that no region, however far out, can wrap round into the picture.
        const double ratio = image->devicePixelRatio();
        const auto pixels = [ratio](long long units) {
            return ratio == 1.0 ? units : std::llround(static_cast<double>(units) * ratio);
        };
        const long long left = pixels(region.x), top = pixels(region.y);
        const long long right = pixels(static_cast<long long>(region.x) + region.width);
        const long long bottom = pixels(static_cast<long long>(region.y) + region.height);
        const bool inside = region.x >= 0 && region.y >= 0 && region.width > 0 && region.height > 0 &&
                            right <= image->width() && bottom <= image->height();
        if (inside) {
            copy = image->copy(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                               static_cast<int>(bottom - top));
        }
    }
    // Copied before the target is released, so that a copy onto the source's own number works.
    Images().Release(target);
    if (copy.isNull()) return false;
    Images().Put(target, std::move(copy));
    return true;
}

double ImagePixelRatio(int number) {
    const QImage* image = Images().Find(number);
    return image == nullptr ? 0.0 : image->devicePixelRatio();
}

void ResampleImage(int number, double pixelRatio) {
    QImage* image = Images().Find(number);
    if (image == nullptr || !(pixelRatio > 0.0) || image->devicePixelRatio() == pixelRatio) return;
    const QSize pixels = (image->deviceIndependentSize() * pixelRatio).toSize();
    if (pixels.isEmpty()) return;
    QImage resampled = image->scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(image->format());
    if (resampled.isNull()) return;
    resampled.setDevicePixelRatio(pixelRatio);
    *image = std::move(resampled);
}

void DrawImage(int number, int x, int y) {
    QPainter* painter = OpenPainter();
    const QImage* image = Images().Find(number);
    if (painter == nullptr || image == nullptr || painter->device() == nullptr) return;

    // Everything is measured in canvas units: pixels divided by the ratio of their picture.
    const QPaintDevice* canvas = painter->device();
    const double canvasRatio = canvas->devicePixelRatioF(), imageRatio = image->devicePixelRatio();
    const auto units = [](int pixels, double ratio) {
        return ratio == 1.0 ? pixels : static_cast<long long>(std::lround(pixels / ratio));
    };
    // Only the part that lands on the canvas is handed to the painter, worked out in 64 bits so that
    // a position far beyond an edge is simply off the canvas.
    const long long left = std::max<long long>(x, 0);
    const long long top = std::max<long long>(y, 0);
    const long long right = std::min<long long>(static_cast<long long>(x) + units(image->width(), imageRatio),
                                                units(canvas->width(), canvasRatio));
    const long long bottom = std::min<long long>(static_cast<long long>(y) + units(image->height(), imageRatio),
                                                 units(canvas->height(), canvasRatio));
    if (left >= right || top >= bottom) return;
    const QRect part(static_cast<int>(left - x), static_cast<int>(top - y),
                     static_cast<int>(right - left), static_cast<int>(bottom - top));
    if (imageRatio == 1.0 && canvasRatio == 1.0) {
        painter->drawImage(QPoint(static_cast<int>(left), static_cast<int>(top)), *image, part);
        return;
    }
    // Never enlarged pixel by pixel: art of another ratio than the canvas's is resampled smoothly.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, imageRatio != canvasRatio);
    painter->drawImage(QRectF(static_cast<double>(left), static_cast<double>(top), part.width(), part.height()), *image,
                       QRectF(part.x() * imageRatio, part.y() * imageRatio, part.width() * imageRatio,
                              part.height() * imageRatio));
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
}

void ReleaseImage(int number) { Images().Release(number); }

void ReleaseImages() { Images().ReleaseAll(); }

const QImage* FindImage(int number) { return Images().Find(number); }

}  // namespace platform
