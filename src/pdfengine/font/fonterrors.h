#pragma once
// Error numbers of the font, text, graphics-state and link calls (the engine
// reserves 2300-2399 for them).
namespace pdfengine::errc {
inline constexpr int FontNotFound = 2300;        // no installed font of that family, nor a standard font
inline constexpr int UnknownEncoding = 2301;     // an encoding name loadFont does not know
inline constexpr int FontUnreadable = 2302;      // the font file cannot be read or is not TrueType/OpenType
inline constexpr int EmbeddingNotAllowed = 2303; // the font's licence forbids embedding it
inline constexpr int NoFontSet = 2304;           // text drawn before setFont
inline constexpr int BadColor = 2305;            // an unknown colour space or a value outside 0..1
inline constexpr int GraphicsStack = 2306;       // restore without save, or saves nested too deep
inline constexpr int BadLink = 2307;             // an empty or unusable link target
}  // namespace pdfengine::errc
