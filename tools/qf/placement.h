#pragma once

// Where the pages of a document show their images: the walk over page contents and the forms
// they draw.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <functional>
#include <map>
#include <set>

namespace sorrelin::qf {

// The largest size, in points, at which an image is shown (0: not known).
struct Placement
{
    double width = 0;
    double height = 0;
};

// The images some pages show, and the masks those images use.
struct ShownImages
{
    std::map<QPDFObjGen, Placement> placements;
    std::set<QPDFObjGen> masks;
    int formWalks = 0;
    // Past the walk's budget some placements are unknown, and an image could be scaled below
    // the size it is shown at: then none may be changed.
    bool complete() const;
};

// An image that stays as it is wherever it is shown, from its dictionary.
using PlacementFree = std::function<bool(QPDFObjectHandle dict)>;

// Adds the images `page` shows. A page whose resources hold only images that are
// `placementFree` is not walked: its images are added with an unknown placement, and its
// contents stay unread.
void addpageimages(QPDFPageObjectHelper page, ShownImages &shown, const PlacementFree &placementFree);

} // namespace sorrelin::qf
