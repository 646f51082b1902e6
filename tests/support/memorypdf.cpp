#include "support/memorypdf.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>

#include "support/tempdir.h"

namespace tamvero::test {

void processInMemory(QPDF& qpdf, const std::string& path, const char* password)
{
    const std::string bytes = readFile(path);
    if (bytes.empty())
        throw std::runtime_error("cannot read " + path);
    // The input source owns its copy, so the document may outlive `bytes`.
    auto buffer = new Buffer(bytes.size());
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(buffer->getBuffer()));
    qpdf.processInputSource(std::make_shared<BufferInputSource>(path, buffer, true), password);
}

}  // namespace tamvero::test
