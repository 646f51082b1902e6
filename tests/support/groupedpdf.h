#pragma once
// A two-page form whose pages are transparency groups, as office suites
// write them (made with libqpdf): for the tests of how imported pages keep
// drawing their hairlines and their transparency.
#include <string>
#include <vector>

namespace tamvero::test {

// The /Group entries the fixture's pages may carry.
inline const std::string kRgbPageGroup = "/Group << /S /Transparency /CS /DeviceRGB /I true >>";
// As many writers leave it: without /I, isolated all the same as a page's.
inline const std::string kUnmarkedRgbPageGroup = "/Group << /S /Transparency /CS /DeviceRGB >>";
inline const std::string kCmykPageGroup = "/Group << /S /Transparency /CS /DeviceCMYK /I true >>";
inline const std::string kKnockoutPageGroup = "/Group << /S /Transparency /CS /DeviceRGB /I true /K true >>";
// Blending in an ICCBased space, whose profile stream (a stand-in for an RGB
// profile, one object for both pages) groupedFormPdf puts in place of null.
inline const std::string kIccPageGroup = "/Group << /S /Transparency /CS [/ICCBased null] /I true >>";

// Pages of 200 x 200 points whose dictionaries end with `group` ("" for
// none). Page 1: hairline frames (0.1 pt, black) around white boxes, as
// office suites draw around their fields, and a text field "name" whose
// appearance is such a frame. Page 2: transparency over other content (a
// colour at half opacity, a multiplying one).
std::string groupedFormPdf(const std::string& group);
// The same pages without groups of their own, each drawing its content
// through one form XObject that carries `group` made isolated: how a page
// with that group draws wherever it is placed, as a page group is isolated.
std::string groupedFormPdfInIsolatedForms(const std::string& group);

// Where the pages of the PDF at `path` carry a transparency group, one entry
// a page: "page" for the page's own, then "form" for each form XObject of
// the page's resources that has one.
std::vector<std::string> groupHolders(const std::string& path);

}  // namespace tamvero::test
