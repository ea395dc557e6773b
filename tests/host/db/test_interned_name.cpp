// Shared names: one copy per text, whoever asks and from whichever thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "host/db/dbentity.h"
#include "host/db/interned_name.h"
#include "host/db/curves/dbline.h"

TEST(InternedName, EqualTextsShareOneCopy) {
  AcDbInternedName a(std::string("Walls")), b(std::string_view("Walls")), c("walls"), none;
  EXPECT_EQ(&a.str(), &b.str());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);  // names are kept as spelt; folding is the symbol tables' business
  EXPECT_EQ(a.str(), "Walls");
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none, AcDbInternedName(""));
  b = "Doors";
  EXPECT_EQ(b.str(), "Doors");
  EXPECT_EQ(a.str(), "Walls");
}

// Entities keep their own names: setting one entity's layer leaves the other's.
TEST(InternedName, EntitiesChangeTheirNamesAlone) {
  AcDbLine a, b;
  a.setLayerName("A-WALL");
  b.setLayerName("A-WALL");
  b.setLinetypeName("DASHED");
  a.setLayerName("A-DOOR");
  EXPECT_EQ(a.layerName(), "A-DOOR");
  EXPECT_EQ(b.layerName(), "A-WALL");
  EXPECT_EQ(a.linetypeName(), "BYLAYER");
  EXPECT_EQ(b.linetypeName(), "DASHED");
  AcCmColor c;
  c.setColorName("RAL$3020");
  AcCmColor d = c;
  d.setColorIndex(5);  // an index drops the book name
  EXPECT_EQ(c.colorName(), "RAL$3020");
  EXPECT_EQ(d.colorName(), "");
}

TEST(InternedName, ThreadsAskingAtOnceGetTheSameCopies) {
  constexpr int kThreads = 4, kNames = 2000;
  std::vector<std::vector<const std::string*>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &seen] {
      for (int i = 0; i < kNames; ++i) {
        // Each thread walks the names in its own order.
        int k = (i * (2 * t + 1)) % kNames;
        seen[t].push_back(&AcDbInternedName("layer-" + std::to_string(k)).str());
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kNames; ++i) {
      int k = (i * (2 * t + 1)) % kNames;
      const std::string* first = seen[0][static_cast<size_t>(k)];
      ASSERT_EQ(seen[t][static_cast<size_t>(i)], first) << "thread " << t << " name " << k;
      ASSERT_EQ(*first, "layer-" + std::to_string(k));
    }
}
