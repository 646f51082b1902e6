#pragma once
// Error numbers of the image calls (the engine reserves 2200-2299 for images).
namespace pdfengine::errc {
inline constexpr int ImageUnreadable = 2200;    // the file cannot be loaded with that type and options
inline constexpr int UnknownImageType = 2201;   // a type name loadImage does not know
inline constexpr int ImageTooLarge = 2202;      // the image's natural size cannot be placed
}  // namespace pdfengine::errc
