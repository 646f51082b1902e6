// The entries of forms made of source pages: what makes a stream a form,
// and entries named from the source (SourceReferences).
#include "pdfengine/pagecopy/content/formentries.h"

#include "pdfengine/pagecopy/sourceimport.h"

namespace pdfengine {

// Makes `dict` a form XObject's that draws within `box`. /FormType 1 is the
// default (and the only type there is): it goes into every form of every
// page, so it is left out.
void makeForm(QPDFObjectHandle dict, const Rect& box)
{
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", pdfRectangle(box.llx, box.lly, box.urx, box.ury));
}

void importEntry(ContextImpl& ctx, const std::shared_ptr<ContentSource>& source, QPDFObjectHandle dict,
                 const std::string& key, QPDFObjectHandle value)
{
    SourceReferences refs(ctx, source);
    dict.replaceKey(key, refs.source(value, refs.page()));
}

QPDFObjectHandle formGroup(ContextImpl& ctx, const std::shared_ptr<ContentSource>& source, QPDFObjectHandle group)
{
    SourceReferences refs(ctx, source);
    auto isolated = QPDFObjectHandle::newDictionary();
    for (auto& [key, value] : group.getDictAsMap())
        if (key != "/I")
            isolated.replaceKey(key, refs.value(value, refs.page()));
    isolated.replaceKey("/I", QPDFObjectHandle::newBool(true));
    return isolated;
}

}  // namespace pdfengine
