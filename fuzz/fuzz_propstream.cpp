// Reads arbitrary bytes as a property stream into an object that has every
// kind of property, including a collection of its own class (deep nesting);
// what was read must write and read back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/PropStream.h"

using namespace platform;

namespace {

// The entry point parses the input into a TNode tree and gives up quietly when the reader rejects
// it. An accepted tree is written, read into a fresh node and written again, and the two outputs
// are compared. Reading and writing both go through the one property table that Class() builds,
// plus the value DefineProperties adds by hand.
struct TNode : TPropObject {
    int64_t Int = 0;
    bool Flag = false;
    double Real = 0;
    std::string Text, Blob;
    int64_t Kind = 0;
    int64_t Bits = 0;
    std::unique_ptr<TNode> Child;
    std::vector<std::unique_ptr<TNode>> Items;
    int64_t Defined = 0;

    const TPropClass& PropClass() const override { return Class(); }
    static const TPropClass& Class() {
        static const TPropClassOf<TNode> c = [] {
            TPropClassOf<TNode> k("TNode");
            k.Integer("Int", [](const TNode& o) { return o.Int; }, [](TNode& o, int64_t v) { o.Int = v; }, 0);
            k.Boolean("Flag", [](const TNode& o) { return o.Flag; }, [](TNode& o, int64_t v) { o.Flag = v != 0; }, false);
            k.Float("Real", [](const TNode& o) { return o.Real; }, [](TNode& o, double v) { o.Real = v; }, 0.0);
            k.String("Text", [](const TNode& o) { return o.Text; }, [](TNode& o, const std::string& v) { o.Text = v; },
                     std::string());
            k.Binary("Blob", [](const TNode& o) { return o.Blob; }, [](TNode& o, const std::string& v) { o.Blob = v; });
            k.Enum("Kind", {"kA", "kB", "kC"}, [](const TNode& o) { return o.Kind; },
                   [](TNode& o, int64_t v) { o.Kind = v; }, 0);
            k.Set("Bits", {"b0", "b1", "b2", "b3"}, [](const TNode& o) { return o.Bits; },
                  [](TNode& o, int64_t v) { o.Bits = v; }, 0);
            // The getter creates the child on first access, so asking for it changes the node. The
            // Stored test therefore looks at the pointer itself; going through the getter would
            // give every node asked a child, and that child another.
            k.Object("Child", [](TNode& o) {
                if (!o.Child) o.Child = std::make_unique<TNode>();
                return o.Child.get();
            }).Stored([](const TNode& o) { return o.Child != nullptr; });
            k.Collection(
                "Items", [](const TNode& o) { return o.Items.size(); },
                [](TNode& o, int i) -> TNode& { return *o.Items[static_cast<size_t>(i)]; },
                [](TNode& o) { o.Items.clear(); },
                [](TNode& o) -> TNode& {
                    // Items live on the heap, so the returned reference stays valid when the
                    // vector grows.
                    o.Items.push_back(std::make_unique<TNode>());
                    return *o.Items.back();
                });
            return k;
        }();
        return c;
    }
    void DefineProperties(TPropDefiner& d) override {
        // The last argument is worked out from the current value at each call: 0 gives false, 5
        // gives true.
        d.DefineInteger("Def", [this] { return Defined; }, [this](int64_t v) { Defined = v; }, Defined != 0);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream in(std::vector<uint8_t>(data, data + size));
    TNode node;
    if (!ReadPropStream(in, node)) return 0;

    TMemoryStream first;
    WritePropStream(first, node);
    // Writing leaves the position at the end; the read must start at 0.
    first.SetPosition(0);
    TNode again;
    // These bytes come from the writer, so a rejection here is a failure, unlike above.
    if (!ReadPropStream(first, again)) std::abort();
    TMemoryStream second;
    WritePropStream(second, again);
    // Comparing bytes covers the nested nodes too, and a NaN in Real does not count as a
    // difference merely for being unequal to itself.
    if (first.Bytes() != second.Bytes()) std::abort();
    return 0;
}
