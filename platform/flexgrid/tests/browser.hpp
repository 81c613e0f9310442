// Test support: laying out fixtures in headless Chromium (one process for a
// whole page of them) and comparing its border boxes with ours.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "html.hpp"
#include "plat/testing/testing.hpp"

namespace flexgrid_test {

inline std::string chromium_binary() {
  for (const char* name : {"chromium", "chromium-browser"})
    if (plat::testing::have_tool(name)) return name;
  return {};
}

// Border boxes by (fixture, pre-order index), relative to the fixture's root.
using Rects = std::map<std::pair<int, int>, std::array<float, 4>>;

// One run of the browser over the page in `dir`: its boxes, or why it gave
// none.
// A run counts only when the browser ended well and its dump holds the
// page's closing count: a browser killed or crashed midway leaves a dump
// cut short, whose missing boxes would read as differences of ours.
inline std::expected<Rects, std::string> browser_run(const plat::testing::TempDir& dir, const std::string& chromium) {
  // Its crash-report settings go under the configuration folder whatever
  // the profile: that folder is the scratch one too, not the person's own.
  const auto dumped = plat::testing::run_tool({"timeout", "120", "env", "XDG_CONFIG_HOME=" + (dir / "config").string(),
                                               chromium, "--headless", "--no-sandbox", "--disable-gpu",
                                               "--no-first-run", "--user-data-dir=" + (dir / "profile").string(),
                                               "--dump-dom", "file://" + (dir / "page.html").string()});
  Rects rects;
  std::optional<std::size_t> closing_count;
  std::istringstream lines(dumped.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (std::size_t count = 0; std::sscanf(line.c_str(), "E %zu", &count) == 1) closing_count = count;
    const std::size_t at = line.find("R ");
    if (at == std::string::npos) continue;
    int f, n;
    float x, y, w, h;
    if (std::sscanf(line.c_str() + at, "R %d %d %f %f %f %f", &f, &n, &x, &y, &w, &h) == 6) rects[{f, n}] = {x, y, w, h};
  }
  if (dumped.exit_code == 0 && closing_count == rects.size()) return rects;
  const std::string err = dumped.err.size() > 2000 ? dumped.err.substr(dumped.err.size() - 2000) : dumped.err;
  return std::unexpected("exit " + std::to_string(dumped.exit_code) + ", " + std::to_string(rects.size()) +
                         " boxes, closing count " + (closing_count ? std::to_string(*closing_count) : "missing") +
                         "; its errors end:\n" + err);
}

// The browser's boxes for every fixture, laid out on one page. A browser
// that crashes is started again, twice at most; when no run is whole the
// test fails with what the last one said, and no boxes come back.
inline Rects browser_rects(const std::vector<Sheet>& fixtures, const std::string& chromium) {
  const plat::testing::TempDir dir("flexgrid-ref");
  std::ofstream(dir / "page.html") << page(fixtures);
  std::string failed;
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto rects = browser_run(dir, chromium);
    if (rects) return std::move(*rects);
    failed = std::move(rects.error());
  }
  ADD_FAILURE() << "chromium gave no whole layout in 3 runs; the last: " << failed;
  return {};
}

// Nodes whose box a browser reports at the page origin: hidden ones.
inline void hidden_flags(const Fx& fx, bool hidden, std::vector<bool>& out) {
  hidden = hidden || fx.style.display == Display::None;
  out.push_back(hidden);
  for (const Fx& c : fx.children) hidden_flags(c, hidden, out);
}

// The first node (pre-order) whose box differs from the browser's by more
// than `tolerance` in size or, for a shown node, in position; none when all
// agree. A node the browser did not report counts as a difference.
inline std::optional<std::size_t> first_browser_difference(const Fx& fx, const std::vector<Box>& ours,
                                                           const Rects& reference, int fixture, float tolerance) {
  std::vector<bool> hidden;
  hidden_flags(fx, false, hidden);
  for (std::size_t n = 0; n < hidden.size(); ++n) {
    const auto it = reference.find({fixture, static_cast<int>(n)});
    if (n >= ours.size() || it == reference.end()) return n;
    const auto& r = it->second;
    auto off = [&](float a, float b) { return !(std::fabs(a - b) <= tolerance); };
    if (off(ours[n].w, r[2]) || off(ours[n].h, r[3])) return n;
    if (!hidden[n] && (off(ours[n].x, r[0]) || off(ours[n].y, r[1]))) return n;
  }
  return std::nullopt;
}

}  // namespace flexgrid_test
