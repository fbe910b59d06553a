/*
 * Walks the drawing operators of a page, and of the forms it draws, to find the largest size at
 * which each image appears. addpageimages either lists a page's images without reading its
 * contents, when nothing on it needs a size, or starts a ContentWalker that follows the
 * transformation matrix up to each Do. An image drawn there widens its Placement, and a form is
 * parsed by a nested walker. The walkers of a page write to one ShownImages, whose form count runs
 * on across pages added to it, so complete() has to be asked after the last page.
 */
#include "placement.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace sorrelin::qf {

namespace {

// Also bounds the recursion, since each nested form adds a parser and a walker to the call stack.
constexpr int maxFormDepth = 16;
// Form XObjects walked in one document, every use counted: forms that each draw the next one
// a few times multiply to billions of walks within a few kilobytes. A document of ordinary
// forms, one or a few a page, stays far below.
constexpr int maxFormWalks = 20'000;

// Adds the masks (/SMask, /Mask) the stream `object` uses to `masks`: recompressing a mask
// would break the pair.
void addmasks(QPDFObjectHandle object, std::set<QPDFObjGen> &masks)
{
    if (!object.isStream())
        return;
    QPDFObjectHandle dict = object.getDict();
    for (const char *key : {"/SMask", "/Mask"}) {
        QPDFObjectHandle mask = dict.getKey(key);
        // /Mask can also be an array of colour key ranges, which names no object to protect.
        if (mask.isStream() && mask.isIndirect())
            masks.insert(mask.getObjGen());
    }
}

struct Matrix
{
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // this followed by `then`: a point goes through this first (PDF's "M x CTM").
    Matrix then(const Matrix &m) const
    {
        // Row vector order, so swapping the operands gives another result: a translation by 10
        // followed by a scale of 2 moves a point by 20, not 10.
        return {a * m.a + b * m.c, a * m.b + b * m.d,       c * m.a + d * m.c,
                c * m.b + d * m.d, e * m.a + f * m.c + m.e, e * m.b + f * m.d + m.f};
    }
};

std::optional<Matrix> matrixof(std::vector<QPDFObjectHandle> numbers)
{
    if (numbers.size() != 6)
        return std::nullopt;
    double v[6];
    for (size_t i = 0; i < 6; ++i) {
        if (!numbers[i].isNumber())
            return std::nullopt;
        v[i] = numbers[i].getNumericValue();
    }
    return Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
}

// One walker serves one content stream: its matrix and stack are its own, so unbalanced q or Q in
// a form can't disturb the content that draws it.
class ContentWalker : public QPDFObjectHandle::ParserCallbacks
{
public:
    ContentWalker(ShownImages &shown, QPDFObjectHandle resources, const Matrix &ctm, int depth,
                  std::set<QPDFObjGen> &activeForms)
        : m_shown(shown), m_resources(resources), m_ctm(ctm), m_depth(depth), m_activeForms(activeForms),
          m_formWalks(shown.formWalks)
    {
    }

    void handleObject(QPDFObjectHandle object) override
    {
        if (!object.isOperator()) {
            // Operands precede their operator in a content stream, so they are gathered until it
            // arrives.
            m_operands.push_back(object);
            return;
        }
        const std::string op = object.getOperatorValue();
        if (op == "q") {
            m_stack.push_back(m_ctm);
        } else if (op == "Q") {
            if (!m_stack.empty()) {
                m_ctm = m_stack.back();
                m_stack.pop_back();
            }
        } else if (op == "cm") {
            // The new matrix applies before the current one; without exactly six numbers the
            // current one stays.
            if (auto m = matrixof(m_operands))
                m_ctm = m->then(m_ctm);
        } else if (op == "Do" && m_operands.size() == 1 && m_operands[0].isName()) {
            place(m_operands[0].getName());
        }
        // Cleared after unhandled operators too, or their operands would spoil the count for the
        // next cm or Do.
        m_operands.clear();
    }

    void handleEOF() override {}

private:
    void place(const std::string &name)
    {
        if (!m_resources.isDictionary())
            return;
        QPDFObjectHandle xobjects = m_resources.getKey("/XObject");
        if (!xobjects.isDictionary())
            return;
        QPDFObjectHandle xobject = xobjects.getKey(name);
        if (!xobject.isStream() || !xobject.isIndirect())
            return;
        QPDFObjectHandle dict = xobject.getDict();
        QPDFObjectHandle subtype = dict.getKey("/Subtype");
        if (subtype.isNameAndEquals("/Image")) {
            Placement &p = m_shown.placements[xobject.getObjGen()];
            addmasks(xobject, m_shown.masks);
            // An image fills the unit square, so its sides are the lengths of the matrix rows,
            // whatever the rotation: 0 200 -100 0 gives width 200 and height 100.
            p.width = std::max(p.width, std::hypot(m_ctm.a, m_ctm.b));
            p.height = std::max(p.height, std::hypot(m_ctm.c, m_ctm.d));
        } else if (subtype.isNameAndEquals("/Form") && m_depth < maxFormDepth &&
                   !m_activeForms.count(xobject.getObjGen()) && m_formWalks <= maxFormWalks &&
                   ++m_formWalks <= maxFormWalks) {
            Matrix formMatrix;
            if (dict.getKey("/Matrix").isArray()) {
                if (auto m = matrixof(dict.getKey("/Matrix").getArrayAsVector()))
                    formMatrix = *m;
            }
            // A form without its own resources looks names up in those of the content drawing it.
            QPDFObjectHandle resources = dict.getKey("/Resources");
            m_activeForms.insert(xobject.getObjGen());
            ContentWalker inner(m_shown, resources.isDictionary() ? resources : m_resources, formMatrix.then(m_ctm),
                                m_depth + 1, m_activeForms);
            try {
                xobject.parseAsContents(&inner);
            } catch (const std::exception &) {
                // A damaged form only hides its own images.
            }
            // Only forms being walked are barred, which stops cycles; a later use may show the
            // images larger and is walked again.
            m_activeForms.erase(xobject.getObjGen());
        }
    }

    ShownImages &m_shown;
    QPDFObjectHandle m_resources;
    Matrix m_ctm;
    int m_depth;
    std::set<QPDFObjGen> &m_activeForms;
    int &m_formWalks;
    std::vector<Matrix> m_stack;
    std::vector<QPDFObjectHandle> m_operands;
};

// Whether every XObject the page's resources name is a `placementFree` image.
bool showsonlyplacementfree(QPDFObjectHandle resources, const PlacementFree &placementFree)
{
    if (!resources.isDictionary())
        return true;
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary())
        return true;
    for (auto [name, xobject] : xobjects.ditems()) {
        if (!xobject.isStream())
            continue;
        QPDFObjectHandle dict = xobject.getDict();
        if (!dict.getKey("/Subtype").isNameAndEquals("/Image") || !placementFree(dict))
            return false;
    }
    return true;
}

} // namespace

bool ShownImages::complete() const
{
    // The count stops at 20,001, the first refused walk, so exactly 20,000 walks are still
    // complete.
    return formWalks <= maxFormWalks;
}

void addpageimages(QPDFPageObjectHelper page, ShownImages &shown, const PlacementFree &placementFree)
{
    QPDFObjectHandle resources = page.getAttribute("/Resources", false);
    if (showsonlyplacementfree(resources, placementFree)) {
        if (resources.isDictionary() && resources.getKey("/XObject").isDictionary()) {
            for (auto [name, xobject] : resources.getKey("/XObject").ditems()) {
                if (!xobject.isStream() || !xobject.isIndirect())
                    continue;
                // Keeps a size found on an earlier page; a new entry starts at 0 x 0, unknown.
                shown.placements.try_emplace(xobject.getObjGen());
                addmasks(xobject, shown.masks);
            }
        }
        return;
    }
    std::set<QPDFObjGen> activeForms;
    ContentWalker walker(shown, resources, Matrix(), 0, activeForms);
    try {
        page.parseContents(&walker);
    } catch (const std::exception &) {
        // Images of a page whose content cannot be read keep an unknown placement: left alone.
    }
}

} // namespace sorrelin::qf
