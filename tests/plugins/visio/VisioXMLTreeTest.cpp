// The Visio reader's element trees read as the parser's element trees read,
// however often one tree is cleared and read into again.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvFoundation/ZFXMLParser.h"
#include "iPad/Import/VisioXMLReader.h"
#include "iPad/Import/VisioXMLTree.h"

namespace {

// Builds into a tree from the parser's callbacks, as the import does.
class TreeTarget final : public ZFXMLParserTarget {
public:
    // The tree owns every element; this target keeps only a reference to it and raw pointers into
    // it, so the tree must outlive the parse and must not be reused during it.
    explicit TreeTarget(VisioXMLTree& tree) : tree_(tree) {}
    void startElement(const std::string& name, const ZFXMLAttributes& attributes) override {
        VisioXMLElement* element = tree_.newElement(name, attributes);
        // With nothing open, this is the document's root. Any later element is joined to the
        // innermost open one as soon as it starts, which keeps children in document order among
        // the runs of text.
        if (stack_.empty()) root = element;
        else tree_.appendChild(*stack_.back(), *element);
        stack_.push_back(element);
    }
    void endElement(const std::string&) override { stack_.pop_back(); }
    // Needs an open element, since back() on an empty stack is undefined. Each call passes on one
    // run, so text on either side of a child element is appended in separate calls.
    void addString(std::string_view text) override { tree_.appendText(*stack_.back(), text); }
    void addWhitespace(std::string_view text) override { addString(text); }
    const VisioXMLElement* root = nullptr;

private:
    VisioXMLTree& tree_;
    std::vector<VisioXMLElement*> stack_;
};

// The expected and the actual trees must be parsed with this same setting, or their whitespace
// runs would differ and the child counts with them.
ZFXMLWhitespaceBehavior keepingText() {
    ZFXMLWhitespaceBehavior whitespace;
    whitespace.setBehaviorForElementName("Text", ZFXMLWhitespaceBehavior::Keep);
    return whitespace;
}

// The returned root belongs to the tree, not to the local target, and is good only until that tree
// is used again. A failed parse is reported but does not stop here, so the result may be null or a
// partly built root.
const VisioXMLElement* read(VisioXMLTree& tree, const std::string& xml) {
    TreeTarget target(tree);
    EXPECT_TRUE(ZFXMLParser(keepingText(), target).parseData(xml).ok()) << xml;
    return target.root;
}

// Both trees alike: names, attributes, children in order, runs of text.
void expectAlike(const ZFXMLElement& expected, const VisioXMLElement& actual, const std::string& where) {
    // An ASSERT returns from this call only. A mismatch therefore ends the comparison of this
    // subtree, while the caller goes on with the siblings.
    ASSERT_EQ(expected.name(), actual.name()) << where;
    EXPECT_EQ(expected.attributes(), actual.attributes()) << where;
    for (const auto& [key, value] : expected.attributes()) {
        ASSERT_NE(actual.attributeNamed(key), nullptr) << where << " @" << key;
        EXPECT_EQ(*actual.attributeNamed(key), value) << where << " @" << key;
    }
    EXPECT_EQ(actual.attributeNamed("Missing"), nullptr) << where;
    EXPECT_EQ(ZFCharacterDataFromElement(&expected), VisioCharacterData(&actual)) << where;
    std::vector<const VisioXMLNode*> nodes;
    for (const VisioXMLNode& node : actual.children()) nodes.push_back(&node);
    ASSERT_EQ(expected.children().size(), nodes.size()) << where;
    std::vector<const VisioXMLElement*> elements;
    for (const VisioXMLElement* e : actual.childElements()) elements.push_back(e);
    EXPECT_EQ(expected.childElements().size(), elements.size()) << where;
    for (const ZFXMLElement* e : expected.childElements()) {
        // Counts the matches by walking the range. In the last document PinX occurs twice under
        // XForm, so both sides must give 2.
        std::size_t named = 0;
        for (const VisioXMLElement* a : actual.childElementsNamed(e->name())) named += a->name() == e->name();
        EXPECT_EQ(expected.childElementsNamed(e->name()).size(), named) << where << " " << e->name();
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const ZFXMLNode& e = expected.children()[i];
        ASSERT_EQ(e.isElement(), nodes[i]->isElement()) << where << " child " << i;
        if (!e.isElement()) {
            EXPECT_EQ(e.text, nodes[i]->text) << where << " child " << i;
            continue;
        }
        // Pointers into two different trees can't be compared, so each tree is asked whether this
        // child is the first of its name. For the last document's two PinX children both must
        // answer true, then false.
        EXPECT_EQ(expected.firstChildNamed(e.element->name()) == e.element.get(),
                  actual.firstChildNamed(e.element->name()) == nodes[i]->element)
            << where << " child " << i;
        expectAlike(*e.element, *nodes[i]->element, where + "/" + e.element->name());
    }
    // True for <PinX>1.25</PinX>; false for an empty element, for text mixed with elements, and
    // for runs parted by a comment. The size test comes first because front() needs a child to
    // exist.
    const bool oneRun = expected.children().size() == 1 && !expected.children().front().isElement();
    ASSERT_EQ(oneRun, actual.onlyText() != nullptr) << where;
    if (oneRun) {
        EXPECT_EQ(*actual.onlyText(), expected.children().front().text) << where;
    }
}

// The last test picks entries 2, 3 and 4 by position and needs a Text child directly under the
// root of entry 3, so add new documents at the end. Another test joins all entries under one root,
// so none may have an XML declaration or DOCTYPE.
const std::vector<std::string> documents = {
    "<Shape/>",
    "<Shape ID='1' Type='Shape' NameU='A long name for a shape, past any short string'/>",
    "<Shape><XForm><PinX>1.25</PinX><PinY></PinY><Width>0.5</Width></XForm><Text>a</Text></Shape>",
    "<Shape><Text><cp IX='0'/>Run one &amp; <cp IX='1'/>run two, long enough to need storage of its own<fld IX='0'>f</fld>"
    " tail\n  </Text><Text>second</Text></Shape>",
    "<Page ID='3'><PageSheet><Layer IX='0'><Name>A</Name><Visible>0</Visible></Layer></PageSheet>"
    "<Shapes><Shape ID='1'><Geom IX='0'><MoveTo IX='1'><X>0</X><Y>0</Y></MoveTo><LineTo IX='2' Del='1'/></Geom></Shape>"
    "<Shape ID='2' Type='Group'><Shapes><Shape ID='3'><Misc><Comment>x<b>y</b>z</Comment></Misc></Shape></Shapes></Shape>"
    "</Shapes></Page>",
    "<Text>before<!-- a comment parts the runs -->after<?pi x?>end</Text>",
    // Names alike in length, first and last letter, told apart by the letters between.
    "<XForm><PosX>2</PosX><PinX>1</PinX><PinY/><PibX/><PiaX>3</PiaX><PX/><P/><Pin/><PinX>4</PinX><PX>5</PX></XForm>",
};

TEST(VisioXMLTree, ReadsAsTheParsersTreeReadsWhenUsedAgain) {
    // One tree read into document after document, largest in the middle, and back.
    std::shared_ptr<VisioXMLTree> slot;
    std::vector<std::string> order = documents;
    order.insert(order.end(), documents.rbegin(), documents.rend());
    for (const std::string& xml : order) {
        auto expected = ZFXMLParser::parseElementTree(xml, keepingText());
        ASSERT_TRUE(expected.ok()) << xml;
        // The root points into the tree held by slot, so all comparisons with it must finish
        // before the next round reuses that tree.
        const VisioXMLElement* root = read(VisioXMLTree::reuse(slot), xml);
        ASSERT_NE(root, nullptr) << xml;
        expectAlike(*expected.value(), *root, xml);
        expectAlike(*expected.value(), *VisioXMLTree::copyOf(*expected.value()), "copy of the parser's: " + xml);
        expectAlike(*expected.value(), *VisioXMLTree::copyOf(*root), "copy: " + xml);
    }
}

// Builds each child of the document's root into one tree used again, from
// the reader's callbacks, as the import reads a page's shapes.
class ReaderTreeTarget final : public VisioXMLReaderTarget {
public:
    ZFXMLElementBehavior behaviorForElement(std::string_view) override { return ZFXMLElementBehavior::Parse; }
    void startElement(std::string_view name, ZFXMLAttributes& attributes) override {
        ++depth_;
        // The outermost element only wraps the others and gets no tree element. In
        // <all><Shape><XForm>, Shape at depth 2 readies the tree for use again and XForm at depth
        // 3 joins the same tree; calling reuse there would pull it from under the open Shape.
        if (depth_ == 1) return;
        VisioXMLTree& tree = depth_ == 2 ? VisioXMLTree::reuse(slot_) : *slot_;
        VisioXMLElement* element = tree.newElementTaking(name, attributes, true);
        if (!stack_.empty()) tree.appendChild(*stack_.back(), *element);
        stack_.push_back(element);
    }
    void endElement() override {
        // Compares the depth before lowering it. The wrapper closes at depth 1 with an empty
        // stack, where back() would be undefined.
        if (depth_-- == 1) return;
        const VisioXMLElement* element = stack_.back();
        stack_.pop_back();
        // An empty stack means a child of the wrapper is complete. It must be checked now, because
        // the next such child reuses the tree. The check must be set before reading, as calling an
        // empty std::function throws.
        if (stack_.empty()) check(*element);
    }
    void addString(std::string_view text) override {
        // Text directly inside the wrapper has no element to go to and is dropped; before the
        // first child slot_ is still null as well.
        if (!stack_.empty()) slot_->appendText(*stack_.back(), text);
    }
    void endUnparsedElement(std::string_view) override {}
    std::function<void(const VisioXMLElement&)> check;

private:
    std::shared_ptr<VisioXMLTree> slot_;
    std::vector<VisioXMLElement*> stack_;
    int depth_ = 0;
};

TEST(VisioXMLTree, ReadsAsTheParsersTreeReadsWhenReadFromTheReaderIntoOneTree) {
    // One read: the documents one after another and back under one root, each
    // into the same tree, whose slots keep names the reader holds in place.
    std::vector<std::string> order = documents;
    order.insert(order.end(), documents.rbegin(), documents.rend());
    std::string all = "<all>";
    for (const std::string& xml : order) all += xml;
    all += "</all>";
    std::size_t next = 0;
    ReaderTreeTarget target;
    target.check = [&](const VisioXMLElement& root) {
        ASSERT_LT(next, order.size());
        const std::string& xml = order[next++];
        auto expected = ZFXMLParser::parseElementTree(xml, keepingText());
        ASSERT_TRUE(expected.ok()) << xml;
        expectAlike(*expected.value(), root, "read: " + xml);
    };
    ASSERT_TRUE(readVisioXML(all, target).ok());
    // Catches documents that were never delivered, which the checks inside the callback can't
    // notice.
    EXPECT_EQ(next, order.size());
}

TEST(VisioXMLTree, AnElementKeptSharesItsTreeWhichIsThenNotUsedAgain) {
    std::shared_ptr<VisioXMLTree> slot;
    const VisioXMLElement* shape = read(VisioXMLTree::reuse(slot), documents[3]);
    std::shared_ptr<const VisioXMLElement> text = shape->firstChildNamed("Text")->shared();
    // A raw pointer, so that taking it adds no owner and leaves the decision to reuse unchanged.
    VisioXMLTree* first = slot.get();
    read(VisioXMLTree::reuse(slot), documents[4]);
    // The kept text still holds the first tree alive, so its address can't have been given to the
    // new one and the comparison is sound.
    EXPECT_NE(slot.get(), first);
    auto expected = ZFXMLParser::parseElementTree(documents[3], keepingText());
    ASSERT_TRUE(expected.ok());
    expectAlike(*expected.value()->firstChildNamed("Text"), *text, "kept text");
    text.reset();
    // No longer shared: the tree is used again.
    VisioXMLTree* second = slot.get();
    read(VisioXMLTree::reuse(slot), documents[2]);
    EXPECT_EQ(slot.get(), second);
}

}  // namespace
