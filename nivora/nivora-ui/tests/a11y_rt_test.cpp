// Accessibility events in the runtime, on the fake platform: actions on the
// tree of the last frame become messages and focus moves.
#include <gtest/gtest.h>

#include <memory>

#include "plat/window/fake.hpp"
#include "sonda.hpp"
#include "support.hpp"

namespace {

using namespace std::chrono_literals;
using nivora_ui::A11yAction;
using nivora_ui::A11yEvent;
using nivora_ui::Handle;
using plat::window::FakePlatform;
using sonda::Msg;
using Runtime = nivora_ui::Runtime<sonda::App>;
using Loop = plat::window::EventLoop<nivora_ui::UserEvent<Msg>>;
using nivora_compositor::view::OptMsg;
using nivora_compositor::view::PositionFn;
using nivora_compositor::view::SemanticRole;

// The frame the events act on:
//   0 column
//   1   button "Sumar" (Button role)
//   2     its generic child, click → Sumar{5}
//   3   a node with a click-position handler, 40 × 20 at (100, 100)
//   4   a node with focus id 9
nivora_ui::RenderCache frame() {
  nivora_ui::RenderCache cache;
  auto& nodes = cache.mounted.nodes;
  nodes.resize(5);
  // Each end is exclusive and counts the whole subtree in pre-order: node 1 ends at 3, so it holds
  // nodes 1 and 2, while the column ends at 5 and holds everything.
  const std::size_t ends[] = {5, 3, 3, 4, 5};
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    nodes[i].layout_id = nivora_layout::NodeId{i + 1};
    nodes[i].subtree_end = ends[i];
    cache.layout.insert(nodes[i].layout_id, nivora_layout::Rect{0, 0, 10, 10});
  }
  nodes[1].semantics.emplace();
  nodes[1].semantics->role = SemanticRole::Button;
  nodes[2].on_click = OptMsg(std::in_place, Msg(sonda::msg::Sumar{5}));
  // The loop above already gave this node a 10 × 10 rectangle. This second insert under the same
  // key replaces it, which the centre test depends on.
  cache.layout.insert(nodes[3].layout_id, nivora_layout::Rect{100, 100, 40, 20});
  // The handler writes its four arguments into the message text, so the log shows exactly what
  // position and size the runtime passed.
  nodes[3].rare.make().on_click_at = PositionFn([](float x, float y, float w, float h) {
    return OptMsg(std::in_place, Msg(sonda::msg::Marca{std::to_string(int(x)) + "," + std::to_string(int(y)) + " " +
                                                       std::to_string(int(w)) + "x" + std::to_string(int(h))}));
  });
  nodes[4].rare.make().focus_id = 9;
  return cache;
}

// Targets are 1000 plus the node's index in `frame()`, so 1003 means node 3.
A11yEvent action(A11yAction a, std::uint64_t target) {
  return A11yEvent{1, A11yEvent::ActionRequested{a, target, std::nullopt}};
}

class A11yRuntime : public ::testing::Test {
 protected:
  // The raw pointer is taken before the loop takes ownership of the platform, and the loop must
  // exist before its proxy can be made for the runtime's handle. The global register is set before
  // the loop runs, since the application logs from its `init` on.
  void SetUp() override {
    auto fake = std::make_unique<FakePlatform>(FakePlatform::Options{});
    fake_ = fake.get();
    loop_.emplace(std::move(fake));
    runtime_.emplace(Handle<Msg>::proxy(loop_->create_proxy()));
    registro_.inicio = fake_->start();
    registro_.reloj = [fake = fake_] { return fake->now(); };
    sonda::registro = &registro_;
  }
  // The register is a member of the fixture, so the global pointer must not outlive the test.
  void TearDown() override { sonda::registro = nullptr; }

  // Runs `step` once the window exists, with the last frame replaced by
  // `frame()`, then ends the loop.
  void con_cuadro(std::function<void(Runtime&)> step) {
    // The cache is replaced in the same callback that runs the step, so the loop has no chance to
    // draw over the known node indices in between.
    fake_->at(fake_->start() + 5ms, [this, step = std::move(step)](FakePlatform&, plat::window::LoopHandler&) {
      runtime_->state->render_cache = frame();
      step(*runtime_);
    });
    // The step runs at 5 ms and the loop ends at 10 ms, which leaves time for the checks that some
    // tests schedule at 8 ms.
    fake_->exit_at(fake_->start() + 10ms);
    auto ran = loop_->run_app(*runtime_);
    ASSERT_TRUE(ran) << ran.error();
  }

  // Borrowed: the loop owns the platform, so this pointer is good while `loop_` holds it.
  FakePlatform* fake_ = nullptr;
  std::optional<Loop> loop_;
  // Declared after the loop, so it is destroyed before the loop whose proxy its handle uses.
  std::optional<Runtime> runtime_;
  sonda::Registro registro_;
};

TEST_F(A11yRuntime, AClickOnAButtonRunsItsOnlyChildsMessageAndRedraws) {
  con_cuadro([](Runtime& rt) {
    // Node 1 has no click handler of its own; the message comes from node 2, its single clickable
    // descendant.
    rt.handle_a11y_event(action(A11yAction::Click, 1001));
    EXPECT_FALSE(rt.state->render_cache.has_value()) << "the model changed: the frame is stale";
    EXPECT_EQ(rt.state->model.as<sonda::Modelo>().valor, 5);
  });
  EXPECT_EQ(registro_.log, (std::vector<std::string>{"0 init", "5 sumar 5"}));
}

TEST_F(A11yRuntime, AClickAfterAMessageDroppedTheFrameActsOnTheLastPublishedTree) {
  con_cuadro([](Runtime& rt) {
    rt.state->invalidar_render();  // a tick arrived since the tree was published
    rt.handle_a11y_event(action(A11yAction::Click, 1001));
  });
  EXPECT_EQ(registro_.log, (std::vector<std::string>{"0 init", "5 sumar 5"}));
}

TEST_F(A11yRuntime, WithoutAnyFrameActionsAreIgnored) {
  con_cuadro([](Runtime& rt) {
    // The cache alone is not enough: as the previous test shows, a click can still act on the tree
    // kept from before, so that has to go too.
    rt.state->render_cache.reset();
    rt.state->previous_mounted.reset();
    rt.state->previous_layout.reset();
    rt.handle_a11y_event(action(A11yAction::Click, 1001));
  });
  EXPECT_EQ(registro_.log, (std::vector<std::string>{"0 init"}));
}

TEST_F(A11yRuntime, AClickOnAPositionHandlerGetsTheCentreAndSize) {
  // The position is relative to the node: half of 40 × 20 is 20,10, not the window point 120,110.
  con_cuadro([](Runtime& rt) { rt.handle_a11y_event(action(A11yAction::Click, 1003)); });
  EXPECT_EQ(registro_.log, (std::vector<std::string>{"0 init", "5 20,10 40x20"}));
}

TEST_F(A11yRuntime, ActionsOutsideTheTreeOrWithoutTargetAreIgnored) {
  con_cuadro([](Runtime& rt) {
    // 1 and 999 lie below the first node id, and 1005 is one past the last of five nodes. 1000 is
    // a real node, but the column has neither semantics nor a handler, so it does not borrow a
    // click from below.
    for (std::uint64_t target : {std::uint64_t{1}, std::uint64_t{999}, std::uint64_t{1005}, std::uint64_t{1000}})
      rt.handle_a11y_event(action(A11yAction::Click, target));
    // Node 2 would answer a click, so it is the kind of action that makes this one ignored.
    rt.handle_a11y_event(action(A11yAction::Other, 1002));
    rt.handle_a11y_event(A11yEvent{1, A11yEvent::Deactivated{}});
    EXPECT_TRUE(rt.state->render_cache.has_value()) << "nothing changed";
  });
  EXPECT_EQ(registro_.log, (std::vector<std::string>{"0 init"}));
}

TEST_F(A11yRuntime, FocusMovesToTheNodesFocusIdOrIsCleared) {
  con_cuadro([](Runtime& rt) {
    rt.handle_a11y_event(action(A11yAction::Focus, 1004));
    EXPECT_EQ(rt.state->focus, 9u);
    EXPECT_FALSE(rt.state->render_cache.has_value()) << "the focus is drawn: redraw";
    // The first focus move dropped the cache. A fresh one is needed so that the second drop can be
    // seen.
    rt.state->render_cache = frame();
    rt.handle_a11y_event(action(A11yAction::Focus, 1001));
    EXPECT_FALSE(rt.state->focus.has_value());
    EXPECT_FALSE(rt.state->render_cache.has_value());
  });
}

TEST_F(A11yRuntime, TheInitialTreeWithoutAFrameAsksForOne) {
  bool redrawn = false;
  // Scheduled before `con_cuadro` because that call runs the whole loop. The check falls between
  // the request at 5 ms and the exit at 10 ms.
  fake_->at(fake_->start() + 8ms, [this, &redrawn](FakePlatform&, plat::window::LoopHandler&) {
    redrawn = runtime_->state->render_cache.has_value();
  });
  con_cuadro([](Runtime& rt) {
    rt.state->render_cache.reset();
    rt.handle_a11y_event(A11yEvent{1, A11yEvent::InitialTreeRequested{}});
  });
  EXPECT_TRUE(redrawn) << "the requested frame was drawn";
}

TEST_F(A11yRuntime, WithoutARequestNoFrameIsDrawn) {
  // Starts at true, so the test also fails if the check at 8 ms does not run.
  bool redrawn = true;
  fake_->at(fake_->start() + 8ms, [this, &redrawn](FakePlatform&, plat::window::LoopHandler&) {
    redrawn = runtime_->state->render_cache.has_value();
  });
  con_cuadro([](Runtime& rt) { rt.state->render_cache.reset(); });
  EXPECT_FALSE(redrawn);
}

}  // namespace
