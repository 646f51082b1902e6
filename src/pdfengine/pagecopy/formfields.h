#pragma once
// The output document's interactive form, gathered from the widgets of the
// imported pages. Private to the engine.
//
// Fields are copied with the first widget of theirs that a page keeps: the
// widget itself with its page, its ancestors once per source and output
// document, as objects that later pages of the source may still add widgets
// to. A document written page by page keeps those ancestors in a QPDF of
// their own under reserved numbers and writes them when their source is
// closed (no widget of theirs can come any more) or the document ends; of
// the fields written it keeps only the numbers of the top-level ones.
// Top-level fields of different sources whose names clash are renamed as
// libqpdf's helpers do ("name+1"), so that each keeps its own value; the
// fields of one source keep sharing their names, but a page placed twice
// gives a second copy of its fields, renamed so. The default resources
// (/DR) of the sources that gave the output a field are merged (a source
// whose pages gave only annotations with a /DA gives none: without a field
// the output has no form to hold them): a resource that holds what
// another source's of the same name holds (copies of one form) takes the
// name that one got and is not copied again, a clashing resource name is
// renamed, and the fields' default appearances (/DA) and the widgets' own
// /DR follow; lists (/ProcSet) are merged name by name. A source whose
// default appearance or quadding differs from the output's passes it to
// its top-level fields; /NeedAppearances and /SigFlags are carried over.
//
// The output's /DR is one object, written once however many sources and
// fields name it: a widget whose own /DR is its form's names it (every
// name of the source's /DR is there, as the widget's /DA now reads it), as
// libqpdf's copy names it for every field's own /DR. Any other own /DR of
// an annotation is copied with its fonts renamed once per source and output
// document, however many annotations name it.
//
// Page by page, what the open page's widgets give the form (a source taken,
// fields and their names, kids of fields copied before, entries of /DR) is
// taken back when a stop leaves the page out (pageDropped): the form then
// holds what the pages kept gave it, as if the page had never been placed.
// Copies made for it that nothing names any more stay unwritten.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/pagecopy/resourceidentity.h"
#include "pdfengine/pagecopy/sourceimport.h"

namespace pdfengine {


// The names given out in one category of the output's /DR, each to the
// resource it stands for (its owner: what it holds, see resourceidentity.h,
// or where a source keeps it when that cannot be told). A source's name is
// given out as it stands, else with the next number that is free
// ("name_n"); the numbers skipped were taken by other owners. A resource
// whose owner holds a name given for the same source name already gets
// that one: copies of one form share their resources' names. Kept by the
// sources' names, with the numbers given to each: a name costs the same
// however many were given out before.
class ResourceNaming {
public:
    using Owner = std::string;
    // The owner of a resource that holds what `key` says (resourceidentity.h).
    static Owner holding(const std::string& key);
    // The owner of a source's resource that has no such key: the source
    // (serial) and its object (none for a direct value).
    static Owner sourceObject(unsigned serial, QPDFObjGen object);

    // The name `owner`'s resource named `name` in its source gets: one
    // that no other owner holds.
    std::string give(const std::string& name, const Owner& owner);

private:
    struct Group {
        std::optional<Owner> itself;                // the name given out as it stands
        std::vector<std::optional<Owner>> numbered;  // "name_1", "name_2", ... given out
        int lastNumber = 0;                          // every number up to it is taken
    };
    // The owner of `name` given out as `base`_n, when it reads so.
    const Owner* numberedOwner(const std::string& name) const;

    std::unordered_map<std::string, Group> m_groups;
    // (a source's name, the owner) -> the name given.
    std::map<std::pair<std::string, Owner>, std::string> m_given;
    // Names given out as they stand that read as another's "_n": while
    // there is none, a number is free when its group says so.
    std::size_t m_numberedLookingNames = 0;
};

// `da`, a default appearance string, with its font size (the operand of its
// last Tf) `scale` times its own; an automatic size (0), or a string without
// one, stays as it is.
std::string scaledDefaultAppearance(const std::string& da, double scale);

// What a source's form says of its widgets and default resources, read once
// for the source however many output documents its pages go to (a split
// writes one a part): the widgets that no /Parent names, each with the
// field whose /Kids list it. Such a widget belongs to that field, as
// libqpdf's form helper and readers take it (by the source's object, the
// field that lists it first).
class SourceFormIndex {
public:
    // The field whose /Kids list `widget`, a widget of the source whose
    // catalog is `root` that no /Parent names; uninitialized when none does.
    QPDFObjectHandle adoptingField(QPDFObjectHandle root, QPDFObjGen widget);
    // The keys of what the source's resources hold.
    ResourceIdentities& resources() { return m_resources; }
    // How many forms were walked so far, in this process.
    static std::size_t walks();

private:
    std::optional<std::map<QPDFObjGen, QPDFObjectHandle>> m_adopted;  // walked on first need
    ResourceIdentities m_resources;
};

// What one source gave the output's form so far.
struct SourceFields {
    // How often each widget was placed: the n-th placement of a widget
    // (a page placed twice) joins the n-th copy of its fields.
    std::map<QPDFObjGen, int> widgetPlacements;
    // (copy, a top-level field name) -> its name in the output
    std::map<std::pair<int, std::string>, std::string> topNames;
    std::map<std::string, std::string> resourceNames;  // a /DR resource name -> its name in the output's /DR
    // The source's /DR entries named in the output's /DR, copied there once
    // a field of the source comes (until then nothing in the output names
    // them), unless an equal one holds the name already.
    struct Resource {
        std::string category, name;  // the name in the output's /DR
        QPDFObjectHandle value;      // of the source
    };
    std::vector<Resource> resourcesToCopy;
    // The source's /DR entries that are lists (/ProcSet), merged into the
    // output's with them, as libqpdf merges resources: each name once.
    std::vector<std::pair<std::string, QPDFObjectHandle>> resourceLists;
    // Annotations' own /DR and their /Font dictionaries (indirect) copied
    // with the fonts renamed, by the source's object: objects of the output
    // document.
    std::map<QPDFObjGen, QPDFObjectHandle> renamedResources, renamedFonts;
    bool defaultsTaken = false;
    std::optional<std::string> defaultAppearance;  // for top-level fields without their own /DA
    std::optional<long long> quadding;             // for top-level fields without their own /Q
};

class OutputForm {
public:
    // Takes what the form of source `serial` gives the output's form as a
    // whole (default resources and appearance, flags), once; before any of
    // the source's widgets or /DA strings are copied.
    void addSource(SourceReferences& refs, unsigned serial, SourceFields& fields, SourceFormIndex& index);
    // Joins `copy`, the copy of the source's widget `widget` on the open page,
    // to the form: its /Parent and its field's place in /Fields. `serial`
    // tells sources apart; `index` is the source's.
    void addWidget(SourceReferences& refs, unsigned serial, SourceFields& fields, SourceFormIndex& index,
                   QPDFObjectHandle widget, QPDFObjectHandle copy);
    // A /DA string of the source with its resource names as the output's /DR has them.
    std::string defaultAppearance(const SourceFields& fields, const std::string& da) const;
    // An annotation's own /DR for the open page, its fonts named as the
    // annotation's /DA names them (see defaultAppearance): a reader looks
    // there before the form's /DR. A widget's that is its source's form
    // /DR is the output's /DR.
    QPDFObjectHandle ownResources(SourceReferences& refs, SourceFields& fields, QPDFObjectHandle resources,
                                  bool widget);
    // Source `serial` was closed: no widget of its fields can come any more.
    void sourceClosed(ContextImpl& ctx, unsigned serial);
    // The open page was written: what was written with it goes.
    void pageWritten(ContextImpl& ctx);
    // The open page was left out: what it gave the form is taken back.
    void pageDropped();
    // Keeps `owner` (what holds the SourceFields given for the open page)
    // until the page is written or left out: taking back reaches into it.
    void keepUntilPageEnds(std::shared_ptr<void> owner);
    // Sets the catalog's /AcroForm of the output document when any field came.
    void finish(ContextImpl& ctx);

private:
    // A field with kids, copied.
    struct Node {
        QPDFObjectHandle copy;
        int number = 0;  // page by page: its reserved number
    };
    // The copied fields with kids of one source.
    struct SourceNodes {
        std::shared_ptr<QPDF> objects;  // page by page: where the copies are; else the output document holds them
        std::map<std::pair<int, QPDFObjGen>, Node> nodes;  // by copy (see SourceFields) and source field
    };
    // The copy of chain[0], the widget's parent, with the copies of its
    // ancestors chain[1...] (the top-level field last) that it needs.
    Node& nodeCopy(SourceReferences& refs, SourceFields& fields, SourceNodes& nodes,
                   const std::vector<QPDFObjectHandle>& chain, int copyIndex);
    // `field` is the copy `copyIndex` (see SourceFields) of the source's top-level field `source`.
    void addTopLevel(SourceReferences& refs, SourceFields& fields, QPDFObjectHandle source, QPDFObjectHandle field,
                     int number, int copyIndex);
    void writeNodes(ContextImpl& ctx, SourceNodes& nodes);
    // Copies the source's /DR entries named so far into the output's /DR.
    void copyResources(SourceReferences& refs, SourceFields& fields);
    // The output's /DR, an object of the output document: made on first
    // need, written by finish() with every name the sources gave it.
    QPDFObjectHandle formResources(SourceReferences& refs);
    // A copy of `resources` (a source's dictionary) for objects of `into`,
    // its fonts renamed as the source's /DA strings are; an indirect /Font
    // dictionary is renamed once (see SourceFields::renamedFonts).
    QPDFObjectHandle renamedCopy(SourceReferences& refs, SourceFields& fields, QPDFObjectHandle resources,
                                 QPDF& into) const;
    QPDFObjectHandle renamedFonts(SourceReferences& refs, SourceFields& fields, QPDFObjectHandle fonts,
                                  QPDF& into) const;

    // Page by page, records how to take back a change of the open page.
    void onDrop(SourceReferences& refs, std::function<void()> undo);

    std::map<unsigned, SourceNodes> m_nodes;  // by source serial, until written
    // What the open page changed, in order (see pageDropped), and what the
    // SourceFields it changed live in.
    std::vector<std::function<void()>> m_pageChanges;
    std::vector<std::shared_ptr<void>> m_pageOwners;
    QueuedObjects m_written;  // written with the next page
    // The top-level fields: page by page their numbers, else the copies.
    std::vector<int> m_topNumbers;
    std::vector<QPDFObjectHandle> m_topFields;
    QPDFObjectHandle m_resources;  // /DR, see formResources()
    std::map<std::string, ResourceNaming> m_resourceNames;  // by /DR category
    bool m_defaultsSet = false;
    std::optional<std::string> m_defaultAppearance;
    std::optional<long long> m_quadding;
    bool m_needAppearances = false;
    long long m_sigFlags = 0;
    std::set<std::string> m_topNames;  // names of the output's top-level fields
    std::map<std::string, int> m_nextSuffix;  // by a source's field name: the "+n" to try first
};

}  // namespace pdfengine
