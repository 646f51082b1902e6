// Values of one source compared item by item, within a bound.
#include "pdfengine/pagecopy/content/samevalue.h"

#include <map>
#include <string>

namespace pdfengine {

namespace {

// Direct values compared item by item up to this many items; beyond, they
// count as unequal (the page gets a form of its own).
constexpr int MaxComparedItems = 256;

bool sameValue(QPDFObjectHandle a, QPDFObjectHandle b, int& budget)
{
    if (--budget < 0)
        return false;
    if (!a.isInitialized() || !b.isInitialized())
        return a.isInitialized() == b.isInitialized();
    if (a.isIndirect() || b.isIndirect())
        return a.isIndirect() && b.isIndirect() && a.getObjGen() == b.getObjGen();
    if (a.getTypeCode() != b.getTypeCode())
        return false;
    switch (a.getTypeCode()) {
    case ::ot_null: return true;
    case ::ot_boolean: return a.getBoolValue() == b.getBoolValue();
    case ::ot_integer: return a.getIntValue() == b.getIntValue();
    case ::ot_real: return a.getRealValue() == b.getRealValue();
    case ::ot_name: return a.getName() == b.getName();
    case ::ot_string: return a.getStringValue() == b.getStringValue();
    case ::ot_array: {
        const int n = a.getArrayNItems();
        if (n != b.getArrayNItems())
            return false;
        for (int i = 0; i < n; ++i)
            if (!sameValue(a.getArrayItem(i), b.getArrayItem(i), budget))
                return false;
        return true;
    }
    case ::ot_dictionary: {
        const std::map<std::string, QPDFObjectHandle> left = a.getDictAsMap(), right = b.getDictAsMap();
        if (left.size() != right.size())
            return false;
        for (auto l = left.begin(), r = right.begin(); l != left.end(); ++l, ++r)
            if (l->first != r->first || !sameValue(l->second, r->second, budget))
                return false;
        return true;
    }
    default: return false;
    }
}

}  // namespace

// Whether `a` and `b`, values of one source, are the same: one indirect
// object, or direct values equal item by item.
bool sameValue(QPDFObjectHandle a, QPDFObjectHandle b)
{
    int budget = MaxComparedItems;
    return sameValue(std::move(a), std::move(b), budget);
}

}  // namespace pdfengine
