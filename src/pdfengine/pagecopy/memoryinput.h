#pragma once
// PDF bytes held in memory as a qpdf input source that owns them.
//
// qpdf 11.3's BufferInputSource(description, std::string) keeps a pointer to
// the caller's text instead of copying it, and QPDF reads objects lazily, so
// the text would have to outlive the QPDF. This source owns its copy.
#include <memory>
#include <string>

class InputSource;

namespace pdfengine {

std::shared_ptr<InputSource> makeMemoryInput(std::string description, const std::string& bytes);

}  // namespace pdfengine
