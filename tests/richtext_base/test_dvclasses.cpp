/*
 * Checks the base classes under the rich text model: a growing memory stream, an owning object
 * list, integer and colour lists, the error type, the random source and the clipboard formats. The
 * stream and list tests lead one object through a series of calls, so each expected value depends
 * on the calls before it. Object ownership is observed through destructors that write to a log.
 * The random source and the clipboard registry are shared by the whole process, so the test that
 * swaps the random source puts the earlier one back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/rtl/ClipFormats.h"
#include "richtext/model/DVClasses.h"

using namespace richtext;
using platform::TSeekOrigin;

// ---------------------------------------------------------------------------
// Memory stream

TEST(DVMemoryStream, CapacityGrowsInSteps) {
    // The steps run in order on a single stream, so a row cannot be moved or dropped without
    // changing the rows after it.
    struct Step {
        const char* what;
        int64_t writeBytes;  // written at the end; -1: SetSize(setSize)
        int64_t setSize;
        int64_t size, capacity;
    };
    // Capacity is rounded up to multiples of 262144: byte 262145 needs a second block, hence
    // 524288. Setting the size the stream already has is the exception and trims the capacity to
    // exactly 262145. The next byte rounds up again, shrinking to 10 gives one block, and 0 gives
    // none.
    const Step steps[] = {
        {"one byte into an empty stream", 1, 0, 1, 262144},
        {"still inside the block", 262143, 0, 262144, 262144},
        {"one byte past the block", 1, 0, 262145, 524288},
        {"size set to the size it has: exact", -1, 262145, 262145, 262145},
        {"size grown by a byte rounds up", -1, 262146, 262146, 524288},
        {"shrunk", -1, 10, 10, 262144},
        {"size 0 frees the block", -1, 0, 0, 0},
    };
    TDVMemoryStream m;
    for (const Step& s : steps) {
        if (s.writeBytes >= 0) {
            std::vector<uint8_t> bytes(static_cast<size_t>(s.writeBytes), 0xAB);
            m.Seek(0, TSeekOrigin::soEnd);
            ASSERT_EQ(m.Write(bytes.data(), s.writeBytes), s.writeBytes) << s.what;
        } else {
            m.SetSize(s.setSize);
        }
        EXPECT_EQ(m.Size(), s.size) << s.what;
        EXPECT_EQ(m.Capacity(), s.capacity) << s.what;
    }
}

TEST(DVMemoryStream, ReadWriteSeekAndPositionRules) {
    TDVMemoryStream m;
    m.WriteString("hello world");
    EXPECT_EQ(m.Position(), 11);
    m.SetSize(5);
    EXPECT_EQ(m.Position(), 5) << "a size below the position moves it to the end";
    EXPECT_EQ(m.AsString(), "hello");

    char buf[16] = {};
    m.SetPosition(3);
    // Ten bytes are asked for, but only two lie between position 3 and the end at 5. The short
    // count is returned, and the position then stands at the end.
    EXPECT_EQ(m.Read(buf, 10), 2);
    EXPECT_EQ(std::string(buf, 2), "lo");
    EXPECT_EQ(m.Read(buf, 1), 0) << "nothing left";

    // Traced on five bytes: 5 - 2 = 3, then 3 + 1 = 4. Seek stores even a negative result, so Read
    // and Write have to check the position themselves.
    EXPECT_EQ(m.Seek(-2, TSeekOrigin::soEnd), 3);
    EXPECT_EQ(m.Seek(1, TSeekOrigin::soCurrent), 4);
    EXPECT_EQ(m.Seek(-10, TSeekOrigin::soBeginning), -10) << "no range check";
    EXPECT_EQ(m.Read(buf, 1), 0) << "negative position reads nothing";
    EXPECT_EQ(m.Write("x", 1), 0) << "negative position writes nothing";
    EXPECT_EQ(m.AsString(), "hello");

    // Back to a valid position, so that the zeros below come from the count alone.
    m.SetPosition(0);
    EXPECT_EQ(m.Read(buf, -1), 0);
    EXPECT_EQ(m.Write("x", -1), 0);
    EXPECT_EQ(m.Write("x", 0), 0);
    EXPECT_EQ(m.Size(), 5);
}

TEST(DVMemoryStream, BytesThatComeIntoBeingAreZero) {
    TDVMemoryStream m;
    std::vector<uint8_t> junk(100, 0xEE);
    m.Write(junk.data(), 100);
    m.SetSize(10);  // the block keeps the old bytes behind the end
    m.SetPosition(50);
    // Writing at 50 while the size is 10 brings bytes 10 to 49 into being. The block still holds
    // 0xEE there, so the gap has to be cleared explicitly.
    m.WriteString("Z");
    ASSERT_EQ(m.Size(), 51);
    for (int i = 10; i < 50; ++i) ASSERT_EQ(m.Memory()[i], 0) << "gap byte " << i;
    EXPECT_EQ(m.Memory()[50], 'Z');

    // Shrinking leaves the Z at byte 50 in the block, so growing to 80 must clear it again.
    m.SetSize(20);
    m.SetSize(80);
    for (int i = 20; i < 80; ++i) ASSERT_EQ(m.Memory()[i], 0) << "grown byte " << i;
}

TEST(DVMemoryStream, RefusesNegativeSizesAndOverflow) {
    TDVMemoryStream m;
    m.WriteString("abc");
    EXPECT_THROW(m.SetSize(-1), platform::EStreamError);
    EXPECT_EQ(m.Size(), 3);
    // Seek itself accepts this far position. What must be refused is the sum that follows, since
    // adding 10 would pass INT64_MAX.
    m.Seek(INT64_MAX - 1, TSeekOrigin::soBeginning);
    EXPECT_THROW(m.Seek(10, TSeekOrigin::soCurrent), platform::EStreamError);
    // The end of this write would also lie past INT64_MAX. It must throw before anything changes,
    // so the size is still 3.
    EXPECT_THROW(m.Write("abcd", 4), platform::EStreamError);
    EXPECT_EQ(m.Size(), 3);
    EXPECT_THROW(m.SetSize(INT64_MAX), platform::EStreamError) << "memory cannot be had";
    EXPECT_EQ(m.AsString(), "abc") << "the old block stays";
}

TEST(DVMemoryStream, ClearAndCopies) {
    TDVMemoryStream m;
    m.WriteString("data");
    TDVMemoryStream copy;
    // The stream stands at its end after WriteString, yet the whole content is copied, not just
    // what follows the position.
    m.SaveToStream(copy);
    EXPECT_EQ(copy.AsString(), "data");
    TDVMemoryStream loaded;
    loaded.LoadFromStream(copy);
    EXPECT_EQ(loaded.AsString(), "data");
    EXPECT_EQ(loaded.Position(), 0);
    m.Clear();
    EXPECT_EQ(m.Size(), 0);
    EXPECT_EQ(m.Capacity(), 0);
    EXPECT_EQ(m.Position(), 0);
    // Clear gives the block back and does not merely reset the size, so pointers taken from
    // Memory() before it are no longer valid.
    EXPECT_EQ(m.Memory(), nullptr);
}

// ---------------------------------------------------------------------------
// Lists

namespace {
// Logs its id when destroyed, which makes both the number and the order of frees visible. The log
// is only pointed to and must outlive every object.
struct Tracked {
    Tracked(int id, std::vector<int>* log) : id(id), log(log) {}
    ~Tracked() { log->push_back(id); }
    int id;
    std::vector<int>* log;
};
}  // namespace

TEST(DVList, OwnsItsObjects) {
    // Declared outside the inner block, so it is still there when the list's destructor writes to
    // it.
    std::vector<int> freed;
    {
        TDVList<Tracked> list;
        for (int i = 0; i < 4; ++i) list.Add(std::make_unique<Tracked>(i, &freed));
        // Objects 0, 2 and 3 remain. Taking out index 0 hands object 0 to the caller, so Clear
        // finds just 2 and 3. Object 0 then goes back in and is freed with the list.
        list.Delete(1);
        EXPECT_EQ(freed, std::vector<int>{1});
        std::unique_ptr<Tracked> moved = list.DeleteAsPointer(0);
        EXPECT_EQ(freed, std::vector<int>{1}) << "DeleteAsPointer frees nothing";
        EXPECT_EQ(list.Count(), 2);
        list.Clear();
        EXPECT_EQ(freed, (std::vector<int>{1, 2, 3})) << "Clear frees in index order";
        EXPECT_EQ(list.Count(), 0);
        list.Add(std::move(moved));
    }
    EXPECT_EQ(freed, (std::vector<int>{1, 2, 3, 0})) << "the destructor clears";
}

TEST(DVList, FindAndIndexErrors) {
    std::vector<int> freed;
    TDVList<Tracked> list;
    for (int id : {2, 5, 9, 14}) list.Add(std::make_unique<Tracked>(id, &freed));
    // Returns the sign of the item compared with the key, and the ids are added in ascending order
    // to match.
    auto cmp = [](const Tracked* t, int key) { return t->id < key ? -1 : t->id > key ? 1 : 0; };
    EXPECT_EQ(list.Find(9, cmp), 2);
    EXPECT_EQ(list.Find(2, cmp), 0);
    EXPECT_EQ(list.Find(14, cmp), 3);
    // 6 would belong between 5 and 9, but a miss is reported as -1 and not as a place to insert.
    EXPECT_EQ(list.Find(6, cmp), -1);
    // Valid indexes run from 0 to 3; the count itself is already out of range.
    EXPECT_THROW(list.Items(4), EListError);
    EXPECT_THROW(list.Delete(-1), EListError);
}

TEST(DVIntegerList, Operations) {
    // A count of zero or less gives an empty list, not an error.
    EXPECT_EQ(TDVIntegerList::CreateFilled(0, 5).Count(), 0);
    EXPECT_EQ(TDVIntegerList::CreateFilled(-3, 5).Count(), 0);
    TDVIntegerList l = TDVIntegerList::CreateFilled(3, 7);
    EXPECT_EQ(l.Values(), (std::vector<int32_t>{7, 7, 7}));

    // The arguments are value, then count, the reverse of CreateFilled: the list becomes 1, 1. So
    // 1 is found at index 0 and 4 is appended at index 2. Inserting 9 in front gives 9, 1, 1, 4,
    // and Put changes index 1 to 3.
    l.InitWith(1, 2);
    EXPECT_EQ(l.AddUnique(1), 0);
    EXPECT_EQ(l.AddUnique(4), 2);
    l.Insert(0, 9);
    l.Put(1, 3);
    EXPECT_EQ(l.Values(), (std::vector<int32_t>{9, 3, 1, 4}));
    TDVIntegerList copy = TDVIntegerList::CreateCopy(l);
    // Deleting from the copy must leave the original at four elements, so the two share no
    // storage.
    copy.Delete(0);
    EXPECT_EQ(l.Count(), 4);
    EXPECT_EQ(copy[0], 3);
    EXPECT_THROW(l.Get(4), EListError);
    EXPECT_THROW(l.Insert(6, 0), EListError);
}

TEST(DVIntegerList, SortIsRightAtTheExtremes) {
    // Comparing by subtraction would order these wrongly.
    TDVIntegerList l;
    // For instance, INT32_MAX - (-1) does not fit in 32 bits and would wrap to a negative number,
    // placing the largest value before -1.
    for (int32_t v : {INT32_MAX, -1, INT32_MIN, 0, 1, INT32_MIN + 1}) l.Add(v);
    l.Sort();
    EXPECT_EQ(l.Values(), (std::vector<int32_t>{INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX}));
}

TEST(DVColorList, NeverAddsClNone) {
    TDVColorList c;
    c.Add(0xFF);
    // The colour is dropped without an error, so the count stays at 1.
    c.AddUnique(kDVclNone);
    EXPECT_EQ(c.Count(), 1);
    EXPECT_EQ(c.AddUnique(0xFF), 0);
    EXPECT_EQ(c.AddUnique(0x00FF00), 1);
}

// ---------------------------------------------------------------------------
// Errors, random source, clipboard formats

TEST(DocViewError, CarriesItsFixedMessage) {
    const char* messages[] = {dverr::InvalidDVFFormat, dverr::InvalidRowCol, dverr::UndoEmpty,
                              dverr::CircularReferences, dverr::ItemTypeRegistered};
    for (const char* msg : messages) {
        try {
            // Thrown as the specific type and caught as the platform's base exception, so general
            // handlers also get the text unchanged.
            throw EDocViewError(msg);
        } catch (const platform::Exception& e) {
            EXPECT_STREQ(e.what(), msg);
        }
    }
    EXPECT_STREQ(dverr::ItemTypeRegistered, "Can't register DocView item type - this StyleNo is already registered");
}

namespace {
struct TScriptedRandom : TDVRandomSource {
    std::vector<int32_t> values;
    size_t next = 0;
    // Hands out the values in turn and starts over after the last. The requested range is ignored,
    // and values must not be empty, because the index is taken modulo its size.
    int32_t Next(int32_t) override { return values[next++ % values.size()]; }
};
}  // namespace

TEST(DVRandom, DeterministicAndReplaceable) {
    TDVLinearRandom a(1234), b(1234);
    for (int i = 0; i < 100; ++i) {
        // Both generators are called exactly once per round; an extra call on either would put the
        // equal seeds out of step.
        int32_t v = a.Next(0x7FFFFFFF);
        EXPECT_EQ(v, b.Next(0x7FFFFFFF));
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 0x7FFFFFFF);
    }
    // A range of 1 leaves 0 as the only result, and a negative range also answers 0.
    EXPECT_EQ(a.Next(1), 0);
    EXPECT_EQ(a.Next(-5), 0);

    TScriptedRandom scripted;
    scripted.values = {5, 6};
    // The source is a local object used through a pointer, so it has to be replaced before this
    // test returns.
    TDVRandomSource* previous = SetDVRandomSource(&scripted);
    EXPECT_EQ(DVRandom(100), 5);
    EXPECT_EQ(DVRandom(100), 6);
    // Null does not leave the program without a source: a different one answers from here on.
    SetDVRandomSource(nullptr);
    EXPECT_NE(&DVRandomSource(), &scripted);
    SetDVRandomSource(previous == &scripted ? nullptr : previous);
}

TEST(DVClipboardFormats, FourFormatsRegisteredInOrder) {
    // Identifiers are handed out in order of first registration, and a known name keeps its
    // number. The ascending order checked below could therefore fail if other code in the process
    // registered one of these names earlier.
    RegisterDVClipboardFormats();
    const std::pair<uint16_t, const char*> formats[] = {{DVClipboardFormatDVF(), "DocView Format"},
                                                        {DVClipboardFormatRTF(), "Rich Text Format"},
                                                        {DVClipboardFormatURL(), "UniformResourceLocator"},
                                                        {DVClipboardFormatHTML(), "HTML Format"}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_GE(formats[i].first, platform::kFirstRegisteredClipFormat);
        EXPECT_EQ(platform::ClipFormatName(formats[i].first), formats[i].second);
        if (i > 0) {
            EXPECT_GT(formats[i].first, formats[i - 1].first) << "registered in order";
        }
    }
    // Registering again (in any case) answers the same identifier.
    EXPECT_EQ(platform::RegisterClipFormat("rich text format"), DVClipboardFormatRTF());
    // An empty name registers nothing; 0 lies below the first registered identifier and so cannot
    // be mistaken for one.
    EXPECT_EQ(platform::RegisterClipFormat(""), 0);
    EXPECT_EQ(platform::ClipFormatName(1), std::nullopt);
}
