// The fonts' own contracts: their classes are used only by the thread that holds the fonts'
// lock, and the cache's running cost is the sum of its fonts' costs. Checked, with the
// condition named, in Debug and sanitizer builds.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "platform/plat_graphics.h"
#include "platform/plat_graphics/internal/realized_fonts.h"

using namespace plat;

namespace {

// Fonts of a test's own, apart from the process's.
struct TOwnFonts {
  gfx::FontsLock Lock;
  gfx::FontCatalogue Catalogue{Lock};
  gfx::FontFaces Faces{Lock};
  gfx::RealizedFonts Cache{Lock, Catalogue, Faces};
};

}  // namespace

TEST(FontsLock, KnowsWhetherTheCallingThreadHoldsIt) {
  gfx::FontsLock lock;
  EXPECT_FALSE(lock.HeldByMe());
  {
    std::lock_guard<gfx::FontsLock> hold(lock);
    EXPECT_TRUE(lock.HeldByMe());
    bool elsewhere = true;
    std::thread([&] { elsewhere = lock.HeldByMe(); }).join();
    EXPECT_FALSE(elsewhere);
  }
  EXPECT_FALSE(lock.HeldByMe());

  std::promise<void> taken, looked;
  std::thread holder([&] {
    std::lock_guard<gfx::FontsLock> hold(lock);
    taken.set_value();
    looked.get_future().wait();
  });
  taken.get_future().wait();
  EXPECT_FALSE(lock.HeldByMe());
  looked.set_value();
  holder.join();
  EXPECT_FALSE(lock.HeldByMe());
}

#ifndef NDEBUG

class FontChecks : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FontChecks, TheFontClassesStopACallerWithoutTheLock) {
  TOwnFonts fonts;
  const TFont font;
  const char* const notHeld = "internal check failed: fonts used without their lock";
  EXPECT_DEATH(fonts.Catalogue.Families(), notHeld);
  EXPECT_DEATH(fonts.Catalogue.Resolve("Arial", fpDefault), notHeld);
  EXPECT_DEATH(fonts.Faces.Ready(), notHeld);
  EXPECT_DEATH(fonts.Cache.Realize(font), notHeld);
  EXPECT_DEATH(fonts.Cache.Trim(), notHeld);
  EXPECT_DEATH(fonts.Cache.State(), notHeld);
}

TEST_F(FontChecks, TheCacheStopsWhenItsCostsDoNotAddUp) {
  struct TCase {
    const char* What;
    void (*Tamper)(gfx::Realized&);
    const char* Message;
  };
  const TCase cases[] = {
      {"a font's cost apart from the total", [](gfx::Realized& r) { r.Cost += 1; },
       "internal check failed: the cache's cost is not the sum of its fonts' costs"},
      {"a font's glyphs costing more than the font", [](gfx::Realized& r) { r.GlyphCost = r.Cost + 1; },
       "internal check failed: a font's glyphs cost more than the font"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TOwnFonts fonts;
    std::lock_guard<gfx::FontsLock> hold(fonts.Lock);
    gfx::Realized* r = fonts.Cache.Realize(TFont());
    ASSERT_NE(r, nullptr);
    fonts.Cache.PlainGlyph(*r, 'A');
    fonts.Cache.Trim();
    c.Tamper(*r);
    // Dropping the glyphs to meet a limit of nothing.
    EXPECT_DEATH(fonts.Cache.SetLimit(0), c.Message);
  }
}

#endif
