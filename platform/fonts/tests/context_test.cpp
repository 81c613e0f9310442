/*
 * Checks how a font context finds faces, from a list of installed files and from font bytes
 * registered at run time. Most tests pass in their own `InstalledFonts`, so results don't depend
 * on the machine's font configuration. One of them does read a real font file from disk.
 */
#include "plat/fonts/fonts.hpp"

#include <gtest/gtest.h>

#include "plat/fonts/embedded.hpp"

namespace plat::fonts {
namespace {

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Holds only where the process sees an empty font configuration.
TEST(SystemFonts, EmptyConfigurationHasNoFamilies) {
  const auto fonts = system_fonts();
  EXPECT_TRUE(fonts->families.empty());
  EXPECT_FALSE(fonts->family_for);
  EXPECT_EQ(system_fonts(), fonts);  // read once, shared
}

TEST(FontContext, FacesHeldInTheProgramWinOverInstalledOnes) {
  // An installed "Inter" that is really another file: registering the embedded
  // Inter replaces it.
  auto installed = std::make_shared<InstalledFonts>();
  // The listed name and the file's own name differ on purpose, so the assertions can tell which
  // font was matched.
  installed->families.push_back({"Inter", {{kDejaVu, 0, 400, false, 1.0f}}});
  FontContext context(installed);
  // Lower case still finds the listed "Inter", while the traits report the name read from the
  // file. The result is dereferenced unchecked, so the file at `kDejaVu` must exist.
  EXPECT_EQ(context.match("inter", {})->traits().family, "DejaVu Sans");
  EXPECT_EQ(context.register_fonts(embedded::inter_regular()), std::vector<std::string>{"Inter"});
  const FaceRef face = context.match("Inter", {});
  ASSERT_TRUE(face);
  // Comparing addresses shows that the face reads the embedded bytes in place, not a copy.
  EXPECT_EQ(face->bytes().data(), embedded::inter_regular().data());
  // The registered family replaced the listed one; a second entry would make this 2.
  EXPECT_EQ(context.family_names().size(), 1u);
}

TEST(FontContext, UnusableBytesAndUnknownFamiliesYieldNothing) {
  FontContext context(std::make_shared<InstalledFonts>());
  const std::uint8_t junk[] = {1, 2, 3, 4};
  EXPECT_TRUE(context.register_fonts(junk).empty());
  EXPECT_FALSE(context.match("Nowhere", {}));
  auto missing = std::make_shared<InstalledFonts>();
  missing->families.push_back({"Ghost", {{"/nonexistent/ghost.ttf", 0, 400, false, 1.0f}}});
  FontContext with_ghost(missing);
  // The listing alone makes a family known. Its file is needed by `match`, which yields an empty
  // face when it can't be opened.
  EXPECT_TRUE(with_ghost.has_family("ghost"));
  EXPECT_FALSE(with_ghost.match("Ghost", {}));
}

TEST(FontContext, EmbeddedFacesAreTheDebianFiles) {
  FontContext context(std::make_shared<InstalledFonts>());
  EXPECT_EQ(context.register_fonts(embedded::dejavu_sans()), std::vector<std::string>{"DejaVu Sans"});
  EXPECT_EQ(context.register_fonts(embedded::liberation_mono()), std::vector<std::string>{"Liberation Mono"});
  const FaceRef mono = context.match("Liberation Mono", {});
  ASSERT_TRUE(mono);
  EXPECT_FLOAT_EQ(mono->traits().weight, 400);
  EXPECT_FALSE(mono->traits().italic);
}

}  // namespace
}  // namespace plat::fonts
