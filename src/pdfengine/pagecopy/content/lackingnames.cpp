#include "pdfengine/pagecopy/content/lackingnames.h"

#include <array>
#include <map>
#include <optional>
#include <string_view>

#include "pdfengine/pagecopy/content/contentsource.h"
#include "pdfengine/pagecopy/content/formstreams.h"
#include "pdfengine/pagecopy/content/sourcebudgets.h"
#include "pdfengine/pagecopy/content/streamreadings.h"

namespace pdfengine {

namespace {

// The categories of resources content looks names up in.
constexpr std::array<const char*, 7> Categories{"/Font",    "/XObject",   "/ExtGState", "/Pattern",
                                                "/Shading", "/ColorSpace", "/Properties"};

bool listsName(QPDFObjectHandle resources, const std::string& category, const std::string& name)
{
    if (!resources.isDictionary())
        return false;
    QPDFObjectHandle entries = resources.getKey(category);
    return entries.isDictionary() && entries.hasKey(name);
}

// Every entry of `category` of `resources`, those whose object is lost
// (reads as null: an object that cannot be read) too, unlike hasKey: such
// a loss has a line of its own, and the page does not lack the name as its
// file stands.
std::map<std::string, QPDFObjectHandle> entriesWithLost(QPDFObjectHandle resources, const std::string& category)
{
    if (!resources.isDictionary())
        return {};
    QPDFObjectHandle entries = resources.getKey(category);
    return entries.isDictionary() ? entries.getDictAsMap() : std::map<std::string, QPDFObjectHandle>{};
}

// Whether `name` is taken on `page` in any category, or kept clear there
// or for the page being placed (`lacking`).
bool nameInUse(const PageState& page, const LackingNames& lacking, const std::string& name)
{
    for (const char* category : Categories) {
        if (listsName(page.resources, category, name))
            return true;
        for (const NamesByCategory* clear : {&page.keptClear, &lacking.keptClear})
            if (auto found = clear->find(category); found != clear->end() && found->second.count(name) > 0)
                return true;
    }
    return false;
}

// A name as long as `name` that nothing on `page` uses: its last one, two
// or three characters changed. Empty where none is found (a page that
// lacks hundreds of thousands of names).
std::string freshNameLike(const PageState& page, const LackingNames& lacking, const std::string& name)
{
    static constexpr std::string_view Characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const std::size_t base = Characters.size();
    for (std::size_t changed = 1; changed <= 3 && changed < name.size(); ++changed) {
        std::size_t combinations = 1;
        for (std::size_t i = 0; i < changed; ++i)
            combinations *= base;
        for (std::size_t n = 0; n < combinations; ++n) {
            std::string candidate = name;
            std::size_t rest = n;
            for (std::size_t i = 0; i < changed; ++i, rest /= base)
                candidate[name.size() - 1 - i] = Characters[rest % base];
            if (!nameInUse(page, lacking, candidate))
                return candidate;
        }
    }
    return {};
}

// Renames the names of `renamed` (old to new, each as long as the other) in
// `content`, content the open page wrote itself: name tokens only, in place.
void renameInContent(std::string& content, const std::map<std::string, std::string>& renamed)
{
    const ContentLexer lexer(content);
    std::vector<std::pair<std::size_t, const std::string*>> edits;
    for (std::size_t at = 0;;) {
        const ContentToken token = lexer.tokenAt(at);
        if (token.kind == ContentToken::End || token.end <= at)
            break;
        at = token.end;
        if (token.kind != ContentToken::Name)
            continue;
        if (auto found = renamed.find(std::string(lexer.textOf(token))); found != renamed.end())
            edits.emplace_back(token.start, &found->second);
    }
    for (const auto& [start, name] : edits)
        content.replace(start, name->size(), *name);
}

}  // namespace

std::optional<LackingNames> lackingNames(ContextImpl& ctx, ContentSource& source, int index)
{
    const SourcePageInfo info = sourcePages(source).at(static_cast<std::size_t>(index));
    const std::vector<QPDFObjectHandle> streams = contentStreams(info.page);
    // Content of several parts is read past the budget, as the stored
    // copy's checks read it (its form would decode every part anyway). Its
    // names are those the one reading of each stream told.
    const SourceResourceUse::NamesRead read = streamNamesRead(ctx, source, streams);
    const std::optional<SourceResourceUse::UsedNames> used = source.resourceUse.namesUsed(
        info.page, info.resources, streams, streams.size() > 1 ? nullptr : &contentBudget(ctx, source), &read);
    if (!used)
        return std::nullopt;
    LackingNames lacking;
    lacking.whole = used->whole;
    for (const char* category : Categories) {
        std::set<std::string> names;
        for (const std::string& name : used->all)
            if (!listsName(info.resources, category, name))
                names.insert(name);
        if (!names.empty())
            lacking.keptClear.emplace(category, std::move(names));
    }
    for (const auto& [category, names] : used->operands) {
        std::optional<std::map<std::string, QPDFObjectHandle>> entries;  // read once a category
        for (const std::string& name : names) {
            if (listsName(info.resources, category, name))
                continue;
            if (!entries)
                entries = entriesWithLost(info.resources, category);
            if (entries->count(name) == 0)
                lacking.named.insert(name);
        }
    }
    return lacking;
}

bool namesAnyOf(QPDFObjectHandle entries, const std::set<std::string>& names)
{
    if (!entries.isDictionary())
        return false;
    for (const std::string& name : entries.getKeys())
        if (names.count(name) > 0)
            return true;
    return false;
}

bool lackingNamesFree(const PageState& page, const LackingNames& lacking)
{
    for (const auto& [category, names] : lacking.keptClear)
        if (namesAnyOf(QPDFObjectHandle(page.resources).getKey(category), names))
            return false;
    return true;
}

void keepLackingNamesClear(ContextImpl& ctx, const LackingNames& lacking)
{
    PageState& page = ctx.currentPage("fitPdiPage");
    std::map<std::string, std::string> renamed;
    for (const auto& [category, names] : lacking.keptClear) {
        QPDFObjectHandle entries = page.resources.getKey(category);
        if (!entries.isDictionary())
            continue;
        for (const std::string& name : entries.getKeys()) {
            if (names.count(name) == 0)
                continue;
            bool tookIt = false;
            for (PageState::StoredPage& stored : page.storedPages)
                for (const PageState::StoredPage::TakenName& taken : stored.takenNames)
                    if (taken.category == category && (taken.name == name || taken.name.empty())) {
                        stored.namesClash = true;
                        tookIt = true;
                    }
            if (tookIt)
                continue;  // goes with the pages that took it
            const std::string fresh = freshNameLike(page, lacking, name);
            if (fresh.empty())
                continue;
            entries.replaceKey(fresh, entries.getKey(name));
            entries.removeKey(name);
            for (auto& [object, given] : page.resourceNames)
                if (given == name)
                    given = fresh;
            renamed.emplace(name, fresh);
        }
    }
    if (!renamed.empty())
        renameInContent(page.content, renamed);
    for (const auto& [category, names] : lacking.keptClear)
        page.keptClear[category].insert(names.begin(), names.end());
}

std::string lackingNamesLine(const std::optional<LackingNames>& read)
{
    if (!read)
        return UnreadableNamesLine;
    const LackingNames& lacking = *read;
    if (lacking.named.empty())
        return {};
    constexpr std::size_t Listed = 8;
    std::string names;
    std::size_t count = 0;
    for (const std::string& name : lacking.named) {
        if (count++ == Listed)
            break;
        names += (names.empty() ? "" : ", ") + name;
    }
    if (lacking.named.size() > Listed)
        names += " and " + std::to_string(lacking.named.size() - Listed) + " more";
    return "the page's content names resources its /Resources lack (" + names + "): drawn without them";
}

}  // namespace pdfengine
