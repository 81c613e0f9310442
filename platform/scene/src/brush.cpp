/*
 * Builds an image description only when its sides are within the limit and its blob holds four
 * bytes per pixel, and words the failures.
 */
#include "plat/scene/brush.hpp"

namespace plat::scene {

std::string to_string(ImageError error) {
  switch (error) {
    case ImageError::DataTooShort:
      return "image: fewer pixel bytes than width x height x 4";
    case ImageError::TooLarge:
      return "image: side larger than 32767 pixels";
  }
  return "image: unknown error";
}

std::expected<ImageData, ImageError> ImageData::create(Blob pixels, ImageFormat format, ImageAlphaType alpha_type,
                                                       std::uint32_t width, std::uint32_t height) {
  // Size comes first: 40000 x 0 needs 0 bytes yet is TooLarge.
  if (width > kMaxImageSide || height > kMaxImageSide) return std::unexpected(ImageError::TooLarge);
  // Both sides fit in 15 bits, so the product cannot overflow 64 bits.
  const std::uint64_t needed = std::uint64_t{width} * height * 4;
  // Spare bytes pass, and 0 x 7 needs none, so an empty blob will do.
  if (pixels.size() < needed) return std::unexpected(ImageError::DataTooShort);
  ImageData image;
  image.pixels_ = std::move(pixels);
  image.format_ = format;
  image.alpha_type_ = alpha_type;
  image.width_ = width;
  image.height_ = height;
  return image;
}

}  // namespace plat::scene
