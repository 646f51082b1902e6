#include "pdfengine/pagecopy/destinations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <vector>
#include <string_view>


#include "pdfengine/pagecopy/pdisource.h"

namespace pdfengine {

namespace {

constexpr int MaxDestinationDepth = 8;  // name -> dictionary -> array

// The views and how many numbers each takes.
constexpr std::pair<std::string_view, int> Views[] = {{"/XYZ", 3},  {"/Fit", 0},   {"/FitH", 1},  {"/FitV", 1},
                                                      {"/FitR", 4}, {"/FitB", 0},  {"/FitBH", 1}, {"/FitBV", 1}};

int argumentCount(std::string_view view)
{
    for (auto& [name, count] : Views)
        if (name == view)
            return count;
    return -1;
}

// The index in the source's page list of `page`, an object of its page tree.
int pageIndexOf(SourceDocument& source, QPDFObjectHandle page)
{
    if (!page.isIndirect() || !page.isDictionary())
        return -1;
    // The list is the one reading of the tree (libqpdf's findPage would
    // walk it again, and rewrite it): a page listed more than once is
    // found where it is first.
    const std::optional<size_t> index = sourcePages(source).indexOf(page.getObjGen());
    return index ? static_cast<int>(*index) : -1;
}

// The names and destinations of the /Names /Dests tree, read once: each
// node is entered once (a tree whose /Kids name one node twice at every
// level, or loop, costs no more than its objects), in order, the first
// entry of a name winning. /Limits are not trusted: a reader finds a name
// wherever the tree holds it. By the name's UTF-8 text: its key as the tree
// holds it, and its value.
std::map<std::string, std::pair<QPDFObjectHandle, QPDFObjectHandle>> readNameTree(QPDFObjectHandle tree)
{
    std::map<std::string, std::pair<QPDFObjectHandle, QPDFObjectHandle>> names;
    std::set<QPDFObjGen> entered;
    std::vector<QPDFObjectHandle> pending{tree};
    while (!pending.empty()) {
        QPDFObjectHandle node = pending.back();
        pending.pop_back();
        if (!node.isDictionary() || (node.isIndirect() && !entered.insert(node.getObjGen()).second))
            continue;
        if (QPDFObjectHandle pairs = node.getKey("/Names"); pairs.isArray()) {
            const int n = pairs.getArrayNItems();
            for (int i = 0; i + 1 < n; i += 2)
                if (QPDFObjectHandle key = pairs.getArrayItem(i); key.isString())
                    names.try_emplace(key.getUTF8Value(), key, pairs.getArrayItem(i + 1));
        }
        if (QPDFObjectHandle kids = node.getKey("/Kids"); kids.isArray())
            for (int i = kids.getArrayNItems() - 1; i >= 0; --i)
                pending.push_back(kids.getArrayItem(i));
    }
    return names;
}

const std::map<std::string, std::pair<QPDFObjectHandle, QPDFObjectHandle>>& nameTreeOf(SourceDocument& source)
{
    if (!source.destinationNames) {
        QPDFObjectHandle names = source.qpdf->getRoot().getKey("/Names");
        source.destinationNames =
            readNameTree(names.isDictionary() ? names.getKey("/Dests") : QPDFObjectHandle::newNull());
    }
    return *source.destinationNames;
}

// The key as the source holds it and the value of the named destination
// `name` (a name looked up in /Dests, a string in the name tree); a null
// value when the source names no such destination.
std::pair<QPDFObjectHandle, QPDFObjectHandle> namedDestination(SourceDocument& source, QPDFObjectHandle name)
{
    if (name.isName()) {
        QPDFObjectHandle dests = source.qpdf->getRoot().getKey("/Dests");
        return {name, dests.isDictionary() ? dests.getKey(name.getName()) : QPDFObjectHandle::newNull()};
    }
    const auto& tree = nameTreeOf(source);
    auto found = tree.find(name.getUTF8Value());
    return found != tree.end() ? found->second : std::pair{name, QPDFObjectHandle::newNull()};
}

// `destination` read as readDestination reads it, named by `name`, its key
// as the source holds it (uninitialized: an explicit destination).
std::optional<PageDestination> readNamed(SourceDocument& source, QPDFObjectHandle destination, QPDFObjectHandle name)
{
    for (int depth = 0; depth < MaxDestinationDepth; ++depth) {
        if (destination.isName() || destination.isString()) {
            auto [key, value] = namedDestination(source, destination);
            if (!name.isInitialized())
                name = key;
            destination = value;
        } else if (destination.isDictionary()) {
            destination = destination.getKey("/D");
        } else {
            break;
        }
    }
    if (!destination.isArray() || destination.getArrayNItems() < 1)
        return std::nullopt;
    PageDestination result;
    result.name = name;
    result.page = pageIndexOf(source, destination.getArrayItem(0));
    if (result.page < 0)
        return std::nullopt;
    QPDFObjectHandle view = destination.getArrayNItems() > 1 ? destination.getArrayItem(1) : QPDFObjectHandle();
    const int count = view.isName() ? argumentCount(view.getName()) : -1;
    if (count < 0)
        return result;  // an unknown view shows the whole page
    result.view = view.getName();
    for (int i = 0; i < count; ++i) {
        double v = 0;
        QPDFObjectHandle item = i + 2 < destination.getArrayNItems() ? destination.getArrayItem(i + 2)
                                                                     : QPDFObjectHandle::newNull();
        if (item.getValueAsNumber(v) && std::isfinite(v) && std::fabs(v) < 1e7)
            result.arguments.emplace_back(v);
        else
            result.arguments.emplace_back(std::nullopt);
    }
    return result;
}

// Adds the destination `value` named by `key` to `into` where it goes to a
// page of the source; a damaged entry is left out.
void addNamed(SourceDocument& source, QPDFObjectHandle key, QPDFObjectHandle value, std::vector<PageDestination>& into)
{
    try {
        if (std::optional<PageDestination> read = readNamed(source, value, key))
            into.push_back(std::move(*read));
    } catch (const std::exception&) {
        // Unreadable: nothing to carry.
    }
}

// Orders named destinations by their pages.
struct PageOrder {
    bool operator()(const PageDestination& a, const PageDestination& b) const { return a.page < b.page; }
    bool operator()(const PageDestination& a, int page) const { return a.page < page; }
    bool operator()(int page, const PageDestination& b) const { return page < b.page; }
};

}  // namespace

std::optional<PageDestination> readDestination(SourceDocument& source, QPDFObjectHandle destination)
{
    return readNamed(source, destination, {});
}

std::pair<const PageDestination*, const PageDestination*> SourceNamedDestinations::on(int page) const
{
    auto [from, to] = std::equal_range(byPage.begin(), byPage.end(), page, PageOrder{});
    return {byPage.data() + (from - byPage.begin()), byPage.data() + (to - byPage.begin())};
}

const SourceNamedDestinations& sourceNamedDestinations(SourceDocument& source)
{
    if (source.namedDestinations)
        return *source.namedDestinations;
    SourceNamedDestinations names;
    try {
        QPDFObjectHandle dests = source.qpdf->getRoot().getKey("/Dests");
        if (dests.isDictionary())
            for (auto& [key, value] : dests.getDictAsMap())
                addNamed(source, QPDFObjectHandle::newName(key), value, names.byPage);
        for (auto& [text, entry] : nameTreeOf(source))
            addNamed(source, entry.first, entry.second, names.byPage);
    } catch (const std::exception&) {
        // A catalog or tree that cannot be read: the names read so far.
    }
    std::stable_sort(names.byPage.begin(), names.byPage.end(), PageOrder{});
    source.namedDestinations = std::move(names);
    return *source.namedDestinations;
}

QPDFObjectHandle placedDestination(const PageDestination& d, QPDFObjectHandle page, const Matrix& m)
{
    const bool turned = std::fabs(m[1]) > std::fabs(m[0]);  // a quarter turn swaps x and y
    std::string view = d.view;
    std::vector<std::optional<double>> args = d.arguments;
    auto x = [&](double sx, double sy) { return m[0] * sx + m[2] * sy + m[4]; };
    auto y = [&](double sx, double sy) { return m[1] * sx + m[3] * sy + m[5]; };
    if (view == "/XYZ") {
        // The upper-left corner of the view; a coordinate left null keeps
        // the viewer's, and stays null where it lands.
        const double sx = args[0].value_or(0), sy = args[1].value_or(0);
        const std::optional<double> nx = (turned ? args[1] : args[0]) ? std::optional(x(sx, sy)) : std::nullopt;
        const std::optional<double> ny = (turned ? args[0] : args[1]) ? std::optional(y(sx, sy)) : std::nullopt;
        args[0] = nx;
        args[1] = ny;
    } else if (view == "/FitH" || view == "/FitBH" || view == "/FitV" || view == "/FitBV") {
        const bool horizontal = view == "/FitH" || view == "/FitBH";
        if (args[0]) {
            const double sx = horizontal ? 0 : *args[0], sy = horizontal ? *args[0] : 0;
            args[0] = horizontal != turned ? y(sx, sy) : x(sx, sy);
        }
        if (turned) {
            static constexpr std::pair<std::string_view, std::string_view> swapped[] = {
                {"/FitH", "/FitV"}, {"/FitV", "/FitH"}, {"/FitBH", "/FitBV"}, {"/FitBV", "/FitBH"}};
            for (auto& [from, to] : swapped)
                if (from == d.view)
                    view = to;
        }
    } else if (view == "/FitR") {
        if (args[0] && args[1] && args[2] && args[3]) {
            const Point corners[] = {transformPoint(m, {*args[0], *args[1]}), transformPoint(m, {*args[2], *args[3]})};
            args = {std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                    std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
        } else {
            view = "/Fit";
            args.clear();
        }
    }
    auto array = QPDFObjectHandle::newArray();
    array.appendItem(page);
    array.appendItem(QPDFObjectHandle::newName(view));
    for (const std::optional<double>& a : args)
        array.appendItem(a ? pdfReal(*a) : QPDFObjectHandle::newNull());
    return array;
}

}  // namespace pdfengine
