// Differential test: every fixture is laid out by our engine and by a
// headless Chromium, and the border boxes must agree within 1/64 px before
// rounding. Skipped, with a message, where Chromium is not installed.
#include <gtest/gtest.h>

#include <string>

#include "browser.hpp"

namespace {
using namespace flexgrid_test;
using K = AlignItems;
using C = AlignContent;

// One fixture: a name shown in the failure trace, a tree of boxes, and optionally the space its
// root is laid out in. The name need not be unique, since boxes are matched by the fixture's
// position in the list. The tree is held by value because the test later hands out pointers into
// it.
struct Case {
  std::string name;
  Fx fx;
  // The space the root is laid out in, when its own size does not give it.
  std::optional<Size<float>> available{};

  // Our engine and the browser are both given this size, so the two layouts start from the same
  // space. The sides of the root's style are read as bare numbers without their units, so a root
  // with a percent side has to carry `available`.
  [[nodiscard]] Size<float> space() const {
    return available.value_or(Size<float>{fx.style.size.width.value, fx.style.size.height.value});
  }
};

// Builds the flexbox fixtures as plain data; nothing is laid out here. Unless a style says
// otherwise the CSS defaults hold: a row, no wrapping, shrink 1, stretched items and an automatic
// minimum size. Edge lists run left, right, top, bottom, and a gap gives the space between columns
// first, then the one between rows.
std::vector<Case> flexbox_cases() {
  std::vector<Case> c;
  // Grow, shrink and basis.
  c.push_back({"basis 0% grow 1 and 2 beside 50px",
               node(S().size(px(300), px(100)),
                    {node(S().w(px(50))), node(S().basis(percent(0)).grow(1)), node(S().basis(percent(0)).grow(2))})});
  // The bases take 150 of 400 px. The 250 left over are split 1 to 3, so the items end at 100 +
  // 62.5 and 50 + 187.5 px.
  c.push_back({"basis px grow shares the free space",
               node(S().size(px(400), px(50)), {node(S().basis(px(100)).grow(1)), node(S().basis(px(50)).grow(3))})});
  // The bases add up to 500 px, 200 too many. Shrink is weighted by basis, 200 * 1 against 200 *
  // 3, so the first item loses 50 px and the second 150: 150, 50 and 100. Splitting by the factors
  // alone would not tell a wrong weighting from a right one with other bases.
  c.push_back({"shrink weighted by basis",
               node(S().size(px(300), px(50)),
                    {node(S().basis(px(200))), node(S().basis(px(200)).shrink(3)), node(S().w(px(100)).shrink(0))})});
  // Despite the growing item this column shrinks: 50 + 0 + 400 px are 150 too many. The loss
  // follows the bases, 50 to 400, leaving about 33.33, 0 and 266.67 px. A grow factor plays no
  // part once the line overflows.
  c.push_back({"column grow and shrink",
               node(S().size(px(100), px(300)).column(),
                    {node(S().h(px(50))), node(S().h(px(0)).grow(1)), node(S().h(px(400)).shrink(1))})});
  // Padding takes 40 px of the width and 20 of the height, so percentages resolve against 360 x
  // 180, not 400 x 200: the items are 180 x 45 and 90 x 180.
  c.push_back({"percent sizes of the content box",
               node(S().size(px(400), px(200)).pad(10, 30, 5, 15),
                    {node(S().size(percent(50), percent(25))), node(S().size(percent(25), percent(100)).shrink(0))})});
  // Set sizes include padding and border. The root's content box is 300 - 16 - 4 = 280 px wide and
  // 120 - 8 - 4 = 108 high, and the fixed item stays 100 x 40, which leaves 180 x 108 for the
  // growing one.
  c.push_back({"padding and border with border-box sizing",
               node(S().size(px(300), px(120)).pad(8, 8, 4, 4).border(2, 2, 2, 2),
                    {node(S().size(px(100), px(40)).pad(10, 10, 10, 10).border(3, 3, 3, 3)),
                     node(S().grow(1).pad(5, 0, 0, 0))})});
  // A border box cannot be smaller than its own padding, so the 10 px sides give way to 20 + 20 =
  // 40.
  c.push_back({"padding larger than a fixed size",
               node(S().size(px(200), px(100)), {node(S().size(px(10), px(10)).pad(20, 20, 20, 20))})});
  // Alignment.
  for (K a : {K::FlexStart, K::Center, K::Stretch, K::FlexEnd, K::Start, K::End}) {
    // The second item has no height, so only Stretch makes it 100 px high; under the other values
    // it is 0 high and shows the bare alignment edge. With Center the first item sits at y = 35
    // and the second at y = 50.
    c.push_back({"align-items", node(S().size(px(200), px(100)).items(a),
                                     {node(S().w(px(40)).h(px(30))), node(S().w(px(40))), text(S(), 3, 20, 10)})});
  }
  for (C j : {C::FlexStart, C::Center, C::SpaceBetween, C::FlexEnd, C::SpaceAround, C::SpaceEvenly, C::End}) {
    // The items take 120 px and the two gaps 20, leaving 160 to distribute on top of the gaps.
    // SpaceBetween adds 80 to each gap, giving x = 0, 130 and 280; SpaceEvenly makes four shares
    // of 40, giving x = 40, 130 and 240.
    c.push_back({"justify-content", node(S().size(px(300), px(40)).justify(j).gap(10, 0),
                                         {node(S().w(px(40))), node(S().w(px(60))), node(S().w(px(20)))})});
  }
  // Two rigid 80 px items overflow by 60 px. Negative space is not shared out around them; they
  // are packed from the start at x = 0 and 80, so that nothing sticks out on the left.
  c.push_back({"justify-content overflow falls back",
               node(S().size(px(100), px(40)).justify(C::SpaceAround),
                    {node(S().w(px(80)).shrink(0)), node(S().w(px(80)).shrink(0))})});
  // Three items, three cross positions on one 100 px line: the first is stretched to 100, the
  // second is centred at y = 40 and the third ends at the bottom, at y = 80.
  c.push_back({"align-self overrides", node(S().size(px(200), px(100)).items(K::Center),
                                             {node(S().w(px(40)).self(K::Stretch)), node(S().size(px(40), px(20))),
                                              node(S().size(px(40), px(20)).self(K::FlexEnd))})});
  // The row gap is the one that separates the items of a column. The first box is centred at x =
  // 75, while the last one, stretched by its own setting, is 200 px wide under a container that
  // centres.
  c.push_back({"column stretch and centre", node(S().size(px(200), px(300)).column().items(K::Center).gap(0, 12),
                                                 {node(S().size(px(50), px(50))), text(S(), 12, 20, 15),
                                                  node(S().h(px(20)).self(K::Stretch))})});
  // Gap.
  c.push_back({"row and column gaps", node(S().size(px(250), px(200)).gap(7, 9).wrap(),
                                           {node(S().size(px(100), px(50))), node(S().size(px(100), px(50))),
                                            node(S().size(px(100), px(50))), node(S().size(px(100), px(50)))})});
  // A percentage gap resolves against the content width: 10% of 200 is 20 px, twice, so each item
  // gets 160 / 3, about 53.33 px.
  c.push_back({"percent gap", node(S().size(px(200), px(50)).gap(percent(10), px(0)),
                                   {node(S().grow(1)), node(S().grow(1)), node(S().grow(1))})});
  // Automatic minimum size.
  c.push_back({"min-content floor of shrinking text",
               node(S().size(px(150), px(100)), {text(S(), 6, 40, 10), text(S(), 2, 60, 10), node(S().w(px(100)))})});
  // Free space is counted from the bases, which are 0, and not from the text's minimum: both items
  // end at 150 px. Counting from the 70 px minimum would give 185 and 115. The minimum only comes
  // in as a clamp after the sharing.
  c.push_back({"basis 0 with text grows from min-content",
               node(S().size(px(300), px(60)),
                    {text(S().basis(percent(0)).grow(1), 3, 70, 10), node(S().basis(percent(0)).grow(1))})});
  c.push_back({"overflow hidden drops the automatic minimum",
               node(S().size(px(100), px(60)), {text(S().overflow(Overflow::Hidden, Overflow::Hidden), 4, 50, 10),
                                                text(S(), 4, 50, 10)})});
  // Clipping does not make a box a scroll container, so the first item keeps its min-content
  // floor, while the scrolling second one may shrink to 0.
  c.push_back({"overflow clip keeps the automatic minimum",
               node(S().size(px(100), px(60)), {text(S().overflow(Overflow::Clip, Overflow::Clip), 4, 50, 10),
                                                text(S().overflow(Overflow::Scroll, Overflow::Scroll), 4, 50, 10)})});
  // The text gets 200 - 80 = 120 px, and its height has to be measured at that width, after
  // flexing. Measuring it at its unflexed width would give too few lines.
  c.push_back({"text wraps to its flexed width",
               node(S().size(px(200), px(200)).items(K::FlexStart),
                    {text(S().grow(1), 10, 30, 12), node(S().w(px(80)).shrink(0))})});
  // In a column the main size is a height, so each text has to be measured at the 130 px width
  // before the column can add up its items.
  c.push_back({"column of wrapping text takes its height",
               node(S().size(px(130), px(300)).column(), {text(S(), 10, 30, 12), text(S().shrink(0), 5, 40, 8)})});
  // Absolute positioning.
  c.push_back({"absolute with insets in the padding box",
               node(S().size(px(300), px(200)).pad(10, 10, 20, 20).border(5, 5, 5, 5),
                    {node(S().w(px(50))), node(S().absolute().inset(px(10), auto_length, px(15), auto_length).size(px(40), px(30))),
                     node(S().absolute().inset(auto_length, px(5), auto_length, px(8)).size(px(40), px(30))),
                     node(S().absolute().inset(px(20), px(30), percent(10), percent(20)))})});
  // Each absolute child takes its static position as if it were the container's only item, so the
  // two overlap. The first is 50% of 200 wide, 100 x 20, and is centred at x = 50, y = 40.
  c.push_back({"absolute percent size and static position",
               node(S().size(px(200), px(100)).justify(C::Center).items(K::Center),
                    {node(S().absolute().size(percent(50), px(20))), text(S().absolute(), 3, 20, 10)})});
  // display: none.
  c.push_back({"display none takes no space", node(S().size(px(200), px(50)).gap(10, 0),
                                                   {node(S().w(px(50))), node(S().w(px(50)).none(), {node(S().w(px(10)))}),
                                                    node(S().grow(1))})});
  // Nesting as the views do.
  c.push_back({"window column with body row and footer",
               node(S().size(px(1080), px(760)).column().items(K::Stretch),
                    {node(S().w(percent(100)).h(px(0)).grow(1).pad(24, 24, 16, 8).gap(24, 0).items(K::Stretch),
                          {node(S().w(percent(0)).grow(1).h(percent(100)).justify(C::Center).items(K::Center),
                                {node(S().size(px(56), px(56)))}),
                           node(S().w(px(26)).h(percent(100)).shrink(0)),
                           node(S().w(px(340)).h(percent(100)).column().pad(16, 16, 12, 12).gap(0, 6).shrink(0),
                                {node(S().w(percent(100)).h(px(20))), text(S().w(percent(100)).shrink(0), 20, 30, 14),
                                 node(S().w(percent(100)).h(px(26)).gap(8, 0),
                                      {node(S().w(px(0)).grow(1)), node(S().w(px(0)).grow(1)), node(S().w(px(0)).grow(1))})})}),
                     node(S().w(percent(100)).h(px(30)).pad(24, 24, 0, 0).gap(16, 0).items(K::Center),
                          {text(S().w(percent(0)).grow(1).h(percent(100)), 40, 10, 11), node(S().w(px(520)).h(percent(100)))})})});
  // Wrap and align-content.
  for (C a : {C::Stretch, C::FlexStart, C::Center, C::FlexEnd, C::SpaceBetween, C::SpaceAround, C::SpaceEvenly}) {
    c.push_back({"wrap with align-content", node(S().size(px(200), px(200)).wrap().content(a).gap(5, 5),
                                                 {node(S().w(px(80)).h(px(30))), node(S().w(px(80))),
                                                  node(S().w(px(80)).h(px(50))), node(S().w(px(120)).h(px(20)))})});
  }
  // Lines stack upwards and the cross start is the bottom edge. Lines of 40 and 20 px are
  // stretched by 45 each to 85 and 65, so the first two items stand on y = 150, at y = 120 and
  // 110, and the third ends at y = 65, at y = 45.
  c.push_back({"wrap-reverse", node(S().size(px(200), px(150)).wrap(FlexWrap::WrapReverse).items(K::FlexStart),
                                    {node(S().size(px(90), px(30))), node(S().size(px(90), px(40))),
                                     node(S().size(px(90), px(20)))})});
  // Each line shares its own free space: two items of 125 px on the first, one of 250 on the
  // second. Dividing over all the items at once would give the last one a third.
  c.push_back({"wrap with grow per line", node(S().size(px(250), px(100)).wrap(),
                                               {node(S().w(px(100)).grow(1)), node(S().w(px(100)).grow(1)),
                                                node(S().w(px(100)).grow(1))})});
  // Two items of 40 px fit the 100 px height and the third starts a new column. The columns are 60
  // and 50 px wide and share the 90 px left, so the second one begins at x = 60 + 45 = 105.
  c.push_back({"column wrap", node(S().size(px(200), px(100)).column().wrap(),
                                   {node(S().size(px(50), px(40))), node(S().size(px(60), px(40))),
                                    node(S().size(px(50), px(40)))})});
  // Margins.
  c.push_back({"margins px and percent", node(S().size(px(300), px(100)),
                                              {node(S().w(px(50)).margin(px(10), px(20), px(5), px(15))),
                                               node(S().grow(1).margin(percent(10), px(0), percent(5), px(0)))})});
  // Of 300 px, 160 are taken by boxes and the 10 px margin. The two auto margins in the main axis
  // share the other 140, so the items stand at x = 70, 130 and 250. The first one also has auto
  // margins above and below, which centre it at y = 40.
  c.push_back({"auto margins in both axes", node(S().size(px(300), px(100)),
                                                 {node(S().size(px(50), px(20)).margin(auto_length, px(0), auto_length, auto_length)),
                                                  node(S().size(px(50), px(20)).margin(px(10), auto_length, px(0), px(0))),
                                                  node(S().size(px(50), px(20)))})});
  // With no free space left, auto margins are 0 and justify-content places
  // the overflowing item.
  for (const C j : {C::End, C::Center})
    c.push_back({"auto margin in an overflowing line", node(S().size(px(100), px(40)).justify(j),
                                                            {node(S().w(px(120)).shrink(0).margin(auto_length, px(0), px(0), px(0)))})});
  // The left margin pulls the second item back to x = 30. A stretched height is the line's height
  // less the margins, so the -5 px top margin makes it 65 px high, starting at y = -5.
  c.push_back({"negative margin", node(S().size(px(200), px(60)), {node(S().w(px(50))), node(S().w(px(50)).margin(px(-20), px(0), px(-5), px(0)))})});
  // Min and max sizes.
  c.push_back({"min and max in the flex loop", node(S().size(px(400), px(80)),
                                                    {node(S().grow(1).max_w(px(60))), node(S().grow(1).min_w(px(200))),
                                                     node(S().grow(1))})});
  // Weighted with its unclamped 180 px basis, the first item shrinks to about 134.8, breaks its
  // 130 px maximum and is frozen there, which leaves 283 - 130 = 153 for the other. Starting from
  // 130 instead would shrink it below its maximum.
  c.push_back({"a shrinking item's basis is its width before its max-width",
               node(S(), {node(S().w(px(180)).max_w(px(130))), node(S(), {text(S(), 6, 33, 17)})}),
               Size<float>{283, 140}});
  // The maximum is applied first and the minimum last: 100 stays under 120 and is then raised to
  // 150.
  c.push_back({"min beats max", node(S().size(px(300), px(80)), {node(S().w(px(100)).min_w(px(150)).max_w(px(120)))})});
  // Stretching to the 80 px line is clamped for each item. The first stops at its 30 px maximum,
  // and the second goes to its 90 px minimum and overflows the line by 10.
  c.push_back({"max cross size stops stretch", node(S().size(px(300), px(80)), {node(S().w(px(100)).max_h(px(30))), node(S().w(px(100)).min_h(px(90)))})});
  // Equal shrinking would bring both to 100 px. The first is frozen at its 150 px minimum and the
  // loop runs again, so the second takes the whole remaining loss and ends at 50.
  c.push_back({"shrink stops at min", node(S().size(px(200), px(50)), {node(S().w(px(200)).min_w(px(150))), node(S().w(px(200)))})});
  // Aspect ratio.
  c.push_back({"aspect ratio from a width", node(S().size(px(300), px(200)).items(K::FlexStart),
                                                 {node(S().w(px(100)).ratio(2)), node(S().h(px(50)).ratio(0.5f))})});
  // The items are aligned to the start, so the ratio works from the set width: 80 / 4 = 20 px
  // high.
  c.push_back({"aspect ratio from a stretched cross size",
               node(S().size(px(300), px(100)).column().items(K::FlexStart), {node(S().w(px(80)).ratio(4))})});
  // Reverse directions.
  c.push_back({"row-reverse", node(S().size(px(300), px(50)).dir(FlexDirection::RowReverse).gap(10, 0),
                                   {node(S().w(px(50))), node(S().w(px(70)).margin(px(5), px(15), px(0), px(0))), node(S().w(px(30)))})});
  // Start is the left edge whatever the direction, so the items stand at x = 40 and 0. FlexStart
  // follows the reversed axis and begins at the right edge: x = 270 and 230. Only a reversed row
  // tells the two values apart.
  c.push_back({"row-reverse justify start and flex-start",
               node(S().size(px(300), px(100)).column(),
                    {node(S().h(px(40)).dir(FlexDirection::RowReverse).justify(C::Start), {node(S().w(px(30))), node(S().w(px(40)))}),
                     node(S().h(px(40)).dir(FlexDirection::RowReverse).justify(C::FlexStart), {node(S().w(px(30))), node(S().w(px(40)))})})});
  // The items take 80 of 300 px, which leaves 110 on either side. The first item is the lower one,
  // at y = 140, and the second stands above it at y = 110.
  c.push_back({"column-reverse with centre", node(S().size(px(100), px(300)).dir(FlexDirection::ColumnReverse).justify(C::Center),
                                                  {node(S().h(px(50))), node(S().h(px(30)))})});
  // Content-sized containers.
  c.push_back({"auto width container inside a column", node(S().size(px(300), px(200)).column().items(K::FlexStart),
                                                            {node(S().pad(5, 5, 5, 5).gap(4, 0), {node(S().size(px(30), px(20))), text(S(), 3, 25, 10)}),
                                                             node(S().column(), {text(S(), 20, 20, 10)})})});
  // The inner row starts from its 50 px of content and grows to 300. Its own growing item must be
  // laid out against that final width, 300 - 50 = 250 px, and not against the content width.
  c.push_back({"nested flex grow in auto row", node(S().size(px(400), px(100)),
                                                    {node(S().grow(1), {node(S().w(px(50))), node(S().grow(1))}),
                                                     node(S().w(px(100)))})});
  // Boxes sized by their content in the block axis: the available height
  // never squeezes them.
  c.push_back({"auto-height column item keeps its content height",
               node(S().size(px(300), px(100)).items(K::FlexStart),
                    {node(S().w(px(200)).column(), {node(S().h(px(80))), node(S().h(px(80)))})})});
  // The column keeps its 160 px in a 100 px line. Centring shares the overflow as it shares free
  // space, so the box starts at y = (100 - 160) / 2 = -30.
  c.push_back({"auto-height column item centred in a shorter row",
               node(S().size(px(300), px(100)).items(K::Center),
                    {node(S().w(px(200)).column(), {node(S().h(px(80))), node(S().h(px(80)))})})});
  // Only 150 px are left below the 50 px top inset, yet the box is 160 px high and ends at y =
  // 210. With the bottom inset auto, nothing limits the height.
  c.push_back({"absolute auto-height column keeps its content height",
               node(S().size(px(200), px(200)),
                    {node(S().absolute().inset(auto_length, auto_length, px(50), auto_length).w(px(200)).column(),
                          {node(S().h(px(80))), node(S().h(px(80)))})})});
  // The row is not stretched, so its height comes from its own items. The 50% must not turn into
  // 30, half of the 60 px that the sibling gives the row, nor into 100, half of the root's height.
  c.push_back({"percent height of an indefinite parent acts as auto",
               node(S().size(px(300), px(200)).items(K::FlexStart),
                    {node(S().w(px(200)), {node(S().size(px(50), px(60))), node(S().w(px(50)).h(percent(50)))})})});
  c.push_back({"percent height in an auto-height row of an auto-height column root acts as auto",
               node(S().w(px(400)).column(),
                    {node(S().h(px(120)),
                          {node(S().w(px(200)).column(), {node(S().h(percent(50))), node(S().h(percent(25)))})}),
                     node(S(), {node(S().w(px(50)).h(percent(50))), text(S(), 1, 30, 40)})}),
               Size<float>{400, 300}});
  // The 300 px offered to the root are only available space, not its height. Taking them as
  // definite would make the basis 150 px; the item takes the height of its text instead.
  c.push_back(
      {"percent basis in an auto-height column root acts as auto",
       node(S().w(px(400)).column(), {node(S().h(px(120))), node(S().basis(percent(50)), {text(S(), 1, 30, 40)})}),
       Size<float>{400, 300}});
  // A px basis makes an item's flexed height definite in an auto-height
  // column: percentages inside it resolve against that height.
  c.push_back({"percent height inside a px-basis item of an auto-height column",
               node(S().dir(FlexDirection::ColumnReverse), {node(S().basis(px(107)), {node(S().h(percent(40)))})}),
               Size<float>{315, 206}});
  // The first child's minimum pushes the item from its 74 px basis to 133, and the percentage
  // follows the final height: 65% of 133 is 86.45, above the set 49. Against 74 it would be 48.1,
  // and the 49 px height would stand.
  c.push_back({"percent minimum height inside a px-basis item grown by its content's minimum",
               node(S().dir(FlexDirection::ColumnReverse),
                    {node(S().basis(px(74)), {node(S().min_h(px(133))), node(S().h(px(49)).min_h(percent(65)))})}),
               Size<float>{99, 165}});
  // A basis other than auto replaces the height as the starting main size, so the 2 px are not
  // used. The percent basis itself has no definite height to refer to and falls back to the
  // content, which leaves the 80% inside without one as well.
  c.push_back({"percent height inside an item whose percent basis overrides its px height stays auto",
               node(S(), {node(S().absolute().dir(FlexDirection::ColumnReverse),
                               {node(S().h(px(2)).basis(percent(60)), {node(S().h(percent(80)), {text(S(), 1, 40, 12)})})})}),
               Size<float>{286, 372}});
  // The row gap would depend on a height that is still being added up. It counts as 0, so the root
  // is 50 px plus two wrapped lines of 30: 110 px high.
  c.push_back({"percent gaps of auto heights are 0",
               node(S().w(px(400)).column().gap(px(0), percent(10)),
                    {node(S().h(px(50))), node(S().w(px(200)).wrap().gap(px(0), percent(10)),
                                               {node(S().size(px(100), px(30))), node(S().size(px(100), px(30))),
                                                node(S().size(px(100), px(30)))})}),
               Size<float>{400, 300}});
  // Hidden overflow drops the automatic minimum of the box that has it, but its parent still
  // counts the 90 px inside. The wrapper therefore cannot shrink and the 100 px item gives up all
  // 90 px of overflow, ending at 10.
  c.push_back({"min-content of a wrapper counts a clipped child's content",
               node(S().size(px(100), px(50)),
                    {node(S(), {node(S().overflow(Overflow::Hidden, Overflow::Hidden), {node(S().w(px(90)).h(px(10)))})}),
                     node(S().w(px(100)))})});
  // Both insets and the width are set, so the 300 px left over go half to each auto margin: x =
  // 150.
  c.push_back({"absolute auto margins centre horizontally",
               node(S().size(px(400), px(100)),
                    {node(S().absolute().inset(px(0), px(0), px(10), auto_length).size(px(100), px(20))
                              .margin(auto_length, auto_length, px(0), px(0)))})});
  // The same rule as for the width, on the height: 100 - 20 leaves 80 px, 40 above and 40 below.
  c.push_back({"absolute auto margins centre vertically",
               node(S().size(px(400), px(100)),
                    {node(S().absolute().inset(px(10), auto_length, px(0), px(0)).size(px(100), px(20))
                              .margin(px(0), px(0), auto_length, auto_length))})});
  // A single auto margin takes all that is left: 400 - 100 - 30 = 270 px, which is where the box
  // starts.
  c.push_back({"absolute auto margin on one side takes the free space",
               node(S().size(px(400), px(100)),
                    {node(S().absolute().inset(px(0), px(0), px(0), auto_length).size(px(100), px(20))
                              .margin(auto_length, px(30), px(0), px(0)))})});
  // Boxes sized by their content: a width from the items' contributions,
  // then the height of a layout at that width.
  c.push_back({"a basis alone adds nothing to a shrink-to-fit width", node(S(), {node(S().basis(px(62)))}),
               Size<float>{357, 300}});
  // An item with no grow factor cannot become wider than its basis, so it asks its container for
  // 52 px and not for its 139 px width.
  c.push_back({"an item that cannot grow contributes its basis", node(S(), {node(S().w(px(139)).basis(px(52)))}),
               Size<float>{211, 189}});
  // The item is empty, but with shrink 0 it cannot go below its basis, so the inner column has to
  // be 90 px high.
  c.push_back({"an item that cannot shrink contributes at least its basis",
               node(S(), {node(S().column(), {node(S().basis(px(90)).shrink(0))})}), Size<float>{170, 300}});
  // The basis would cap the contribution at 21 px, but the automatic minimum is applied after that
  // cap, so the root is as wide as the text's narrowest width, 37 px.
  c.push_back({"a basis below the content keeps the content's minimum", node(S(), {text(S().basis(px(21)), 4, 37, 11)}),
               Size<float>{143, 178}});
  // The bottom padding is a percentage of a width that is only known once the content has been
  // measured: 6% of 38 is 2.28 px, so the height is 14.28. A height measured before the width is
  // settled would leave the padding out.
  c.push_back({"percent padding of a shrink-to-fit item counts in the height",
               node(S(), {text(S().pad({px(0), px(0), px(0), percent(6)}), 1, 38, 12)}), Size<float>{117, 301}});
  // While the width is being found the percentage counts as content, giving 40 px. Then it
  // resolves to 16 px, is raised to the 20 px minimum, and the text breaks into two lines, 30 px
  // in all.
  c.push_back({"text wraps to a percent basis of a shrink-to-fit width",
               node(S(), {text(S().basis(percent(40)), 2, 20, 15)}), Size<float>{308, 70}});
  // The width is settled first at 122 px, then the bottom margin resolves against it to 6.1 px,
  // which is the whole height of the box.
  c.push_back({"absolute box sized by content takes the height of its width",
               node(S(), {node(S().absolute(), {node(S().w(px(122)).margin(px(0), px(0), px(0), percent(5)))})}),
               Size<float>{167, 102}});
  // The percentage cannot cap the contribution while the row's width is unknown, so the row
  // becomes 173 px wide. Only then does the basis resolve, to 95.15 px, which is the width the
  // item gets.
  c.push_back({"a percent basis bounds no contribution", node(S(), {node(S(), {node(S().w(px(173)).basis(percent(55)))})}),
               Size<float>{250, 240}});
  // Setting a minimum replaces the automatic one, so the 91 px child does not hold the item open.
  // The width is 73 px, and the minimum resolved against it, 40.15, changes nothing.
  c.push_back({"a percent minimum width counts as 0 in a shrink-to-fit width: the item contributes its basis",
               node(S(), {node(S(), {node(S().min_w(percent(55)).basis(px(73)), {node(S().w(px(91)))})})}),
               Size<float>{302, 107}});
  // A column item's content wraps at its width, found first: within its
  // maximum width, and with its percentages of the column's width resolved.
  c.push_back({"a column item's text wraps at its maximum width",
               node(S().column(), {node(S(), {node(S().w(px(172)))}),
                                   text(S().max_w(px(17)).margin(px(0), auto_length, px(0), px(0)), 4, 29, 5)}),
               Size<float>{177, 136}});
  // The percentage does not limit the column's own width, 36 px. Resolved against it, it bounds
  // the text at 25.2 px, and the column's height must count the lines made by that narrower width.
  c.push_back({"a column item's text wraps at a percent maximum width of a shrink-to-fit column",
               node(S(), {node(S().column(), {text(S().max_w(percent(70)).self(K::FlexEnd), 4, 9, 9)})}),
               Size<float>{264, 374}});
  // The maximum sits one level below the column's item, so sizing the item's height has to carry
  // its definite width down the tree: 45% of 150 is 67.5 px, where the text needs three lines.
  c.push_back({"a column item's height follows a percent maximum width inside it",
               node(S(), {node(S().items(K::Start).column(), {node(S(), {text(S().max_w(percent(45)), 6, 25, 19)})})}),
               Size<float>{252, 394}});
  // The content box is 145 - 27 = 118 px high and the item 127. The fallback is the physical
  // start, so the item begins at the top padding, y = 11. Falling back to the reversed axis's own
  // start would stand it on the bottom padding, at y = 2.
  c.push_back({"space-evenly overflowing a column-reverse falls back to start",
               node(S().h(px(145)).pad(0, 0, 11, 16).justify(C::SpaceEvenly).dir(FlexDirection::ColumnReverse),
                    {node(S().min_h(px(127)))}),
               Size<float>{205, 319}});
  // The item is 30 px too wide. Start is the left edge here too, so x = 0; packing from the
  // reversed axis's start would give x = -30.
  c.push_back({"space-around overflowing a row-reverse falls back to start",
               node(S().w(px(100)).justify(C::SpaceAround).dir(FlexDirection::RowReverse), {node(S().w(px(130)).shrink(0))}),
               Size<float>{300, 100}});
  // Aspect ratios.
  c.push_back({"aspect ratio from a clamped width", node(S(), {node(S().w(px(24)).max_w(percent(95)).ratio(1.75f))}),
               Size<float>{203, 242}});
  // 55% of 301 is 165.55 px, cut to 5 by the maximum. The ratio has to use the clamped height, so
  // the box is 5 x 5.
  c.push_back({"aspect ratio from a clamped height", node(S().h(percent(55)).max_h(px(5)).ratio(1)), Size<float>{161, 301}});
  // The box is empty, so only the minimum gives it a size: 50% of 315 is 157.5 px high, and the
  // ratio carries that over to a width of 196.875.
  c.push_back({"a minimum height passes through the aspect ratio", node(S().min_h(percent(50)).ratio(1.25f)),
               Size<float>{385, 315}});
  // The 186 px child is wider than the 166 on offer, so the box is 166 px wide and its height
  // follows from that width: about 110.67 px.
  c.push_back({"aspect ratio of a shrink-to-fit box", node(S().ratio(1.5f), {node(S().w(px(186)))}), Size<float>{166, 160}});
  // The insets and the width need 139 of 100 px. One auto margin takes the -39 just as it would
  // take a surplus, so the box starts at x = 90 - 39 = 51 and still ends 30 px from the right
  // edge.
  c.push_back({"absolute auto margin takes a negative space the insets leave",
               node(S().size(px(100), px(50)),
                    {node(S().absolute().inset(px(90), px(30), auto_length, auto_length).size(px(19), px(10))
                              .margin(auto_length, px(0), px(0), px(0)))})});
  // When both insets of the cross axis are set, alignment works in the space between them. For the
  // first box that is y = 10 to 80, and the container's FlexEnd puts its bottom at 80.
  c.push_back({"absolute box aligns itself between its insets",
               node(S().size(px(200), px(100)).items(K::FlexEnd),
                    {node(S().absolute().inset(auto_length, auto_length, px(10), px(20)), {text(S(), 2, 20, 10)}),
                     node(S().absolute().inset(auto_length, auto_length, px(60), px(60)).self(K::Center).w(px(30)))})});
  // The shift is applied after the line is laid out, so the box moves to x = 10, y = 5 and keeps
  // its 50 x 50 size.
  c.push_back({"relative insets shift", node(S().size(px(200), px(50)), {node(S().w(px(50)).inset(px(10), auto_length, px(5), auto_length))})});
  // An aspect-ratio item's cross size follows its flexed main size; a
  // stretched one keeps its line's cross size.
  c.push_back({"aspect ratio of an item its line shrinks",
               node(S().size(px(100), px(100)).items(K::FlexStart), {node(S().w(px(200)).ratio(2))})});
  // The item grows from 50 to 100 px and the ratio is applied afterwards, giving a height of 50.
  // Using the basis would give 25.
  c.push_back({"aspect ratio of an item that grows",
               node(S().size(px(100), px(100)).items(K::FlexStart), {node(S().w(px(50)).grow(1).ratio(2))})});
  // The height shrinks from 200 to 100 px, so the ratio makes the item 200 px wide, and not the
  // 400 of its set height.
  c.push_back({"aspect ratio of a column item its line shrinks",
               node(S().size(px(300), px(100)).column().items(K::FlexStart), {node(S().h(px(200)).ratio(2))})});
  // A definite cross size through the ratio is the automatic minimum, unless
  // the content needs more.
  c.push_back({"a stretched cross size through the ratio keeps an item from shrinking",
               node(S().size(px(100), px(100)), {node(S().w(px(200)).ratio(2))})});
  // The ratio turns the 30 px height into 60 px of width. That is both the starting size and the
  // floor, so the other item gives way from 100 to 40.
  c.push_back({"a set cross size through the ratio is an item's minimum",
               node(S().size(px(100), px(100)), {text(S().h(px(30)).ratio(2), 3, 40, 10), node(S().w(px(100)))})});
  // Here the ratio gives only 30 px, less than the text's 40 px minimum. The larger one is the
  // floor, so the items end at 40 and 60.
  c.push_back({"content wider than a set cross size through the ratio is an item's minimum",
               node(S().size(px(100), px(100)), {text(S().h(px(30)).ratio(1), 3, 40, 10), node(S().w(px(100)))})});
  // A visible axis beside one that scrolls scrolls too: no automatic
  // minimum there. A clip axis stays clipped, keeping its minimum.
  c.push_back(
      {"a visible axis beside a hidden one has no automatic minimum",
       node(S().size(px(100), px(100)).column(),
            {text(S().basis(px(0)).overflow(Overflow::Hidden, Overflow::Visible), 1, 27, 18), node(S().h(px(100)))})});
  c.push_back(
      {"a clip axis beside a hidden one keeps its automatic minimum",
       node(S().size(px(100), px(100)),
            {text(S().basis(px(0)).overflow(Overflow::Clip, Overflow::Hidden), 1, 27, 18), node(S().w(px(100)))})});
  // A stretched item keeps its line's cross size: a minimum the ratio
  // carries across from its main axis does not hold it.
  c.push_back({"a minimum width through the ratio does not hold a stretched height",
               node(S().size(px(200), px(50)), {node(S().min_w(px(120)).ratio(0.75f))})});
  // With a left and a right inset an auto width would fill the 50 px between them. The ratio goes
  // first: 23 * 2 = 46 px, starting at x = 20.
  c.push_back({"an absolute box between two insets takes its width from its height through the ratio",
               node(S().size(px(200), px(100)),
                    {node(S().absolute().inset(percent(10), percent(65), px(0), auto_length).h(px(23)).ratio(2))})});
  // The 18 px maximum height would carry over as 54 px of width. It does not cap the basis, so the
  // item stays at 60% of 154, or 92.4 px wide.
  c.push_back({"a maximum the ratio carries over from the cross axis does not bound a basis",
               node(S().w(px(154)), {node(S().basis(percent(60)).max_h(px(18)).ratio(3))}), Size<float>{200, 100}});
  // An item of a wrapping column that is not stretched fits its content to
  // its line's width, which the widest item sets, not to the container's.
  for (const S& aligned : {S().self(K::Start), S().self(K::Center), S().margin(px(0), auto_length, px(0), px(0))})
    c.push_back({"an unstretched item of a wrapping column fits its line's width",
                 node(S().size(px(20), px(100)).column().wrap(), {text(aligned, 2, 22, 10), node(S().size(px(30), px(10)))})});
  return c;
}

// Builds the grid fixtures. Those whose root has both sizes set look mainly at placement and at
// sharing a known space; those with an auto side also test what a grid's items ask of it. Tracks
// created outside the template take their size from the auto tracks.
std::vector<Case> grid_cases() {
  std::vector<Case> c;
  // The fr tracks share the 300 px left by the fixed one, 100 and 200. The fourth item opens a
  // second row, and the two auto rows stretch to 100 px each.
  c.push_back({"px and fr columns", node(S().grid().size(px(400), px(200)).columns({track_px(100), track_fr(1), track_fr(2)}),
                                         {node(S()), node(S()), node(S()), node(S())})});
  // The percentage and the fixed column take 150 px and the gaps 20, so the auto column stretches
  // to 230. The fr row gets 200 - 40 - 20 = 140 px.
  c.push_back({"percent, auto and gaps", node(S().grid().size(px(400), px(200)).gap(10, 20)
                                                  .columns({track_percent(25), track_auto(), track_px(50)})
                                                  .rows({track_px(40), track_fr(1)}),
                                              {node(S()), text(S(), 3, 30, 10), node(S()), node(S()), node(S())})});
  // A stretched item's row holds its text as wrapped within its max-width.
  c.push_back({"row of a stretched item under a max-width", node(S().grid().w(px(200)),
                                                                  {text(S().max_w(px(45)), 4, 28, 8), node(S())}),
               Size<float>{200, 300}});
  // The columns start at their max-content widths, 80 and 100 px, and the 120 left over are added
  // in equal parts: 140 and 160. Auto tracks are stretched by equal amounts, not in proportion.
  c.push_back({"auto tracks take content", node(S().grid().size(px(300), px(200)).columns({track_auto(), track_auto()}),
                                                {text(S(), 2, 40, 10), text(S(), 5, 20, 10), node(S().size(px(10), px(60)))})});
  // A track with a fixed maximum grows to it before fr tracks get anything: the second column goes
  // from 200 to 250 px and the flexible one keeps the remaining 50, which is also its minimum.
  c.push_back({"minmax tracks", node(S().grid().size(px(300), px(100))
                                         .columns({minmax({TrackBreadth::Kind::Px, 50}, {TrackBreadth::Kind::Fr, 1}),
                                                   minmax({TrackBreadth::Kind::Px, 200}, {TrackBreadth::Kind::Px, 250})}),
                                     {node(S()), node(S())})});
  c.push_back({"explicit placement and spans", node(S().grid().size(px(300), px(300))
                                                    .columns({track_fr(1), track_fr(1), track_fr(1)})
                                                    .rows({track_px(50), track_px(50), track_px(50)}),
                                                {node(S().row(GridPlacement::line(2)).col(GridPlacement::line(2), GridPlacement::span(2))),
                                                 node(S().col(GridPlacement::line(1))), node(S()), node(S()),
                                                 node(S().row(GridPlacement::line(3), GridPlacement::line(4)).col(GridPlacement::line(-2)))})});
  // There is no row template, so each row is a 30 px auto row. The last item needs both columns
  // and takes the third row, y = 60 to 90; fixed rows do not stretch into the 300 px.
  c.push_back({"implicit rows from auto placement", node(S().grid().size(px(200), px(300)).columns({track_px(100), track_px(100)})
                                                         .auto_rows({track_px(30)}),
                                                     {node(S()), node(S()), node(S()), node(S()), node(S().col(GridPlacement::span(2)))})});
  // Each area is 100 x 100. The first item stands at x = 80, y = 40, and the second at x = 100, y
  // = 80 by its own settings. The third fills the width of its area but keeps its 20 px height,
  // centred.
  c.push_back({"item alignment", node(S().grid().size(px(300), px(100)).columns({track_fr(1), track_fr(1), track_fr(1)})
                                          .items(K::Center).justify_items(K::End),
                                      {node(S().size(px(20), px(20))), node(S().size(px(20), px(20)).justify_self(K::Start).self(K::End)),
                                       node(S().h(px(20)).justify_self(K::Stretch))})});
  // Fixed tracks leave free space in both axes. The columns are pushed apart to x = 0 and 250 and
  // the lone row is centred at y = 80; the items stay 50 x 40.
  c.push_back({"content alignment of fixed tracks", node(S().grid().size(px(300), px(200)).columns({track_px(50), track_px(50)})
                                                          .rows({track_px(40)}).justify(C::SpaceBetween).content(C::Center),
                                                      {node(S()), node(S())})});
  // Padding and border leave 276 x 176, so each column is 138 px. Margins are taken from the area
  // before stretching, so the first item is 128 x 166 at x = 17, y = 17.
  c.push_back({"grid padding, border and margins", node(S().grid().size(px(300), px(200)).pad(10, 10, 10, 10).border(2, 2, 2, 2)
                                                          .columns({track_fr(1), track_fr(1)}),
                                                      {node(S().margin(px(5), px(5), px(5), px(5))), node(S().h(px(30)))})});
  // Items go down the two rows first, so the third opens a second column at x = 60. Columns made
  // this way are sized by the auto columns.
  c.push_back({"column auto flow", node(S().grid().size(px(300), px(100)).rows({track_px(50), track_px(50)})
                                            .flow(GridAutoFlow::Column).auto_columns({track_px(60)}),
                                        {node(S()), node(S()), node(S())})});
  // The first two items fill row 1 and the three-column one fills row 2. The next leaves column 3
  // of row 3, which the last item takes.
  c.push_back({"dense packing fills holes", node(S().grid().size(px(300), px(200)).columns({track_px(100), track_px(100), track_px(100)})
                                                     .flow(GridAutoFlow::RowDense).auto_rows({track_px(40)}),
                                                 {node(S()), node(S().col(GridPlacement::span(2))), node(S().col(GridPlacement::span(3))),
                                                  node(S().col(GridPlacement::span(2))), node(S())})});
  c.push_back({"sparse packing leaves holes", node(S().grid().size(px(300), px(200)).columns({track_px(100), track_px(100), track_px(100)})
                                                       .auto_rows({track_px(40)}),
                                                   {node(S()), node(S().col(GridPlacement::span(2))), node(S().col(GridPlacement::span(3))),
                                                    node(S().col(GridPlacement::span(2))), node(S())})});
  // Items locked to a row are placed before the automatic ones, whatever their order: the second
  // and third take columns 1 and 2 of row 2, the fourth row 1, column 3. The first and last items
  // then get the two cells left in row 1.
  c.push_back({"items locked to a row", node(S().grid().size(px(300), px(200)).columns({track_fr(1), track_fr(1), track_fr(1)})
                                                 .auto_rows({track_px(30)}),
                                             {node(S()), node(S().row(GridPlacement::line(2))), node(S().row(GridPlacement::line(2))),
                                              node(S().row(GridPlacement::line(1)).col(GridPlacement::line(3))), node(S())})});
  // The same text gives 100 px in the first column and 25 in the second, where it breaks into four
  // lines. The fr column gets the other 275, and the row must be as high as the tallest of the
  // three.
  c.push_back({"max-content and min-content tracks", node(S().grid().size(px(400), px(100)).columns({track_max_content(), track_min_content(), track_fr(1)}),
                                                         {text(S(), 4, 25, 10), text(S(), 4, 25, 10), text(S(), 4, 25, 10)})});
  // A plain split would be 50 and 150 px. The first column cannot go below its 120 px item, so it
  // is taken out of the sharing and the second gets 80, not 150.
  c.push_back({"fr tracks respect content minimum", node(S().grid().size(px(200), px(100)).columns({track_fr(1), track_fr(3)}),
                                                        {node(S().w(px(120))), node(S())})});
  // The fr columns get (300 - 60 - 20) / 2 = 110 px. A spanning item also covers the gutter, so
  // the last one is 110 + 10 + 110 = 230 px wide. The auto row takes 25 px and the fr row 120 - 25
  // - 10 = 85.
  c.push_back({"span across fr and fixed tracks", node(S().grid().size(px(300), px(120)).columns({track_px(60), track_fr(1), track_fr(1)})
                                                      .rows({track_auto(), track_fr(1)}).gap(10, 10),
                                                  {node(S().col(GridPlacement::span(3)).h(px(25))), node(S()), node(S().col(GridPlacement::line(2), GridPlacement::line(4)))})});
  // The columns are (300 - 6 - 4) / 2 = 145 px, and the texts must wrap at that width before the
  // rows are known. The rows come to 30 and 35 px; with gap and padding the grid is 77 px high,
  // which is where the next item starts.
  c.push_back({"auto-height grid inside a column", node(S().size(px(300), px(300)).column(),
                                                        {node(S().grid().columns({track_fr(1), track_fr(1)}).gap(4, 6).pad(3, 3, 3, 3),
                                                              {text(S(), 9, 30, 10), node(S().h(px(20))), node(S().h(px(35))), text(S(), 2, 40, 12)}),
                                                         node(S().h(px(20)))})});
  // The 300 px of the line are not the grid's height: its single auto row is as high as the taller
  // item, 30 px.
  c.push_back({"auto-height grid item sizes its rows to content",
               node(S().size(px(300), px(300)).items(K::FlexStart),
                    {node(S().grid().w(px(200)).columns({track_fr(1), track_fr(1)}),
                          {node(S().h(px(20))), node(S().h(px(30)))})})});
  // A grid of auto height has no free space for its rows to stretch into. They stay at 20 and 30
  // px and the grid is 50 high.
  c.push_back({"auto-height grid with an auto row does not stretch it",
               node(S().size(px(300), px(300)).column().items(K::FlexStart),
                    {node(S().grid().w(px(200)).columns({track_fr(1)}).rows({track_auto(), track_auto()}),
                          {node(S().h(px(20))), node(S().h(px(30)))})})});
  {
    Style areas = S().grid().size(px(300), px(200)).columns({track_px(80), track_fr(1)}).rows({track_px(40), track_fr(1), track_px(30)});
    // The numbers after each name are row start, row end, column start and column end, as lines.
    // The tracks are 80 and 220 px wide and 40, 130 and 30 high, which gives areas of 300 x 40, 80
    // x 160 and 220 x 130.
    areas.grid.make().grid_template_areas = {{"cabeza", 1, 2, 1, 3}, {"lado", 2, 4, 1, 2}, {"cuerpo", 2, 3, 2, 3}};
    Style lado = S();
    // The same name on both sides takes the area's first line as the start and its last as the
    // end, so the item covers both rows of the area.
    lado.grid.make().grid_row = {GridPlacement::named("lado"), GridPlacement::named("lado")};
    lado.grid.make().grid_column = {GridPlacement::named("lado"), GridPlacement::named("lado")};
    Style cuerpo = S();
    cuerpo.grid.make().grid_row = {GridPlacement::named("cuerpo"), GridPlacement::named("cuerpo")};
    cuerpo.grid.make().grid_column = {GridPlacement::named("cuerpo"), GridPlacement::named("cuerpo")};
    Style cabeza = S();
    cabeza.grid.make().grid_row = {GridPlacement::named("cabeza"), GridPlacement::named("cabeza")};
    cabeza.grid.make().grid_column = {GridPlacement::named("cabeza"), GridPlacement::named("cabeza")};
    // The named items are listed in another order than they appear, since their place comes from
    // the areas alone. The unnamed one gets the only cell no area covers, row 3, column 2: 220 x
    // 30 at x = 80, y = 170.
    c.push_back({"named areas", node(areas, {node(lado), node(cuerpo), node(cabeza), node(S())})});
  }
  // The column is aligned to the start, so its height is that of its content. The 50% can refer
  // neither to the grid's 200 px nor to the 40 px its sibling gives the row.
  c.push_back(
      {"percent height in a row of an unstretched auto-height column acts as auto",
       node(S().grid().size(px(300), px(200)).columns({track_fr(1)}).items(K::Start),
            {node(S().column(), {node(S(), {node(S().size(px(50), px(40))), node(S().w(px(50)).h(percent(50)))})})})});
  // With no items and no definite width, an fr has nothing to share, so the track and the grid
  // stay at 58 px and do not fill the 357 available.
  c.push_back({"a lone minmax track of a shrink-to-fit grid keeps its minimum",
               node(S().grid().columns({minmax({TrackBreadth::Kind::Px, 58}, {TrackBreadth::Kind::Fr, 1})})),
               Size<float>{357, 300}});
  // The percentage counts as nothing while the width is found, so the grid is 51 px wide. Then it
  // resolves to 5.1 px, and the other track keeps its 51 px minimum, so the tracks overflow the
  // grid.
  c.push_back({"percent and minmax tracks of a grid in a shrink-to-fit row",
               node(S(), {node(S().grid().columns({track_percent(10), minmax({TrackBreadth::Kind::Px, 51}, {TrackBreadth::Kind::Fr, 1})}))}),
               Size<float>{300, 200}});
  // Each column needs 60 px for its text on one line. The grid is 120 px wide, the sum of those
  // needs, and not the 300 available.
  c.push_back({"a shrink-to-fit grid takes its max-content width",
               node(S().grid().columns({track_fr(1), track_auto()}), {text(S(), 3, 20, 10), text(S(), 2, 30, 10)}),
               Size<float>{300, 200}});
  c.push_back({"absolute child of a grid aligns itself in the padding box",
               node(S().grid().size(px(100), px(60)).pad(10, 10, 10, 10).items(K::End).justify_items(K::Center),
                    {node(S().absolute().size(px(20), px(10)))})});
  // An automatic minimum would force the column to 34 px. The percentage replaces it and counts as
  // 0, so the column stays within the grid's 10 px.
  c.push_back({"a percent minimum width of a grid item counts as 0 in its track",
               node(S().grid().w(px(10)), {text(S().min_w(percent(20)), 1, 34, 9)}), Size<float>{254, 396}});
  // The min-content height of a grid is its content's height: a flexible
  // row with a fixed minimum still takes its content's share of an fr.
  const auto at_least_px_fr = [](float least) {
    return minmax({TrackBreadth::Kind::Px, least}, {TrackBreadth::Kind::Fr, 1});
  };
  // The inner row needs the 20 px of its item's padding, not just its 6 px minimum. With 6% of the
  // 53 px width below it, the inner grid is 23.18 px high, more than the 22 px the outer grid has
  // inside its padding.
  c.push_back({"an auto row holds a grid item's minmax(px, fr) row content",
               node(S().grid().h(px(40)).pad(0, 0, 0, 18),
                    {node(S().grid().pad({px(0), px(0), px(0), percent(6)}).rows({at_least_px_fr(6)}),
                          {node(S().min_w(px(53)).pad(0, 0, 20, 0))})}),
               Size<float>{171, 133}});
  // The row's content makes the grid's automatic minimum 134 px, so it does not shrink to the
  // column's 70. The column runs upwards, so the excess goes over the top: y = -64.
  c.push_back({"a column under a max-height keeps a grid item's minmax(px, fr) row content",
               node(S().max_h(px(70)).dir(FlexDirection::ColumnReverse),
                    {node(S().grid().rows({at_least_px_fr(5)}), {node(S().h(px(134)))})}),
               Size<float>{209, 241}});
  // The column has 46 px inside its border and the grid's margin takes 17 of them. The grid needs
  // 11 + 13 + 7 = 31 px for its row, padding and border, and keeps them rather than shrinking to
  // the 29 left.
  c.push_back({"a shrinking column keeps a bordered grid item's minmax(px, fr) row content",
               node(S().h(px(54)).border(3, 2, 3, 5).dir(FlexDirection::ColumnReverse),
                    {node(S().grid().margin(px(0), px(0), px(0), px(17)).pad(0, 0, 0, 13).border(3, 3, 1, 6)
                              .rows({at_least_px_fr(7)}),
                          {node(S().grid().rows({track_px(11)}))})}),
               Size<float>{278, 271}});
  // The items are 1 px too high together. The grid cannot go below its 92 px of content, so the
  // sibling loses the whole pixel and ends at 16.
  c.push_back({"a shrinking column takes from the sibling of a grid with a minmax(px, fr) row",
               node(S().h(px(108)).dir(FlexDirection::ColumnReverse),
                    {node(S().grid().rows({at_least_px_fr(36)}), {node(S().h(px(92)))}), node(S().h(px(17)))}),
               Size<float>{110, 221}});
  // Borders of 2 and 4 px make the first item at least 6 px high, whatever its minimum says. The
  // rows are 6 and 30 px, and 36 px in a 20 px grid leaves nothing to hide a wrong first row.
  c.push_back({"a minimum height below an item's border counts as that border in an overflowing grid",
               node(S().grid().size(px(100), px(20)), {node(S().min_h(px(1)).border(2, 3, 2, 4)), node(S().h(px(30)))})});
  // An item aligned in its area is as wide as its content: percentages
  // inside it resolve against that width while the rows are sized.
  c.push_back({"a percent margin inside an item aligned to the start of a shrink-to-fit grid",
               node(S().grid(), {node(S().justify_self(K::FlexStart),
                                      {text(S().margin(px(0), px(0), percent(3), px(0)).border(6, 7, 0, 1), 1, 5, 7)})}),
               Size<float>{273, 135}});
  // The inner box's only width is its 14 px of padding. Its bottom margin is 8% of those 14, or
  // 1.12 px, and not 8% of the 89 available; that margin is all the height the row has.
  c.push_back({"a percent margin under padding inside an item aligned to the end of a shrink-to-fit grid",
               node(S().grid().justify_items(K::FlexEnd),
                    {node(S(), {node(S().margin(px(0), px(0), px(0), percent(8)).pad(14, 0, 0, 0))})}),
               Size<float>{89, 188}});
  // A percent height of a row not sized yet acts as auto: a minimum height
  // stands for the content's then.
  c.push_back({"a percent height with a minimum in an auto row of a fixed-height grid",
               node(S(), {node(S().grid().h(px(48)), {node(S().h(percent(75)).min_h(px(60)), {node(S().h(px(182)))})})}),
               Size<float>{289, 198}});
  c.push_back({"a percent height with a minimum aligned to the end of an auto row",
               node(S(), {node(S(), {node(S().grid().h(percent(5)),
                                          {text(S().h(percent(20)).min_h(px(10)).self(K::FlexEnd), 1, 13, 20)})})}),
               Size<float>{217, 162}});
  c.push_back({"a percent width with a minimum in a column of a shrink-to-fit grid",
               node(S().grid().columns({track_fr(3), track_percent(5)}),
                    {node(S().grid().w(percent(40)).min_w(px(0)).gap(11, 0)
                              .columns({track_auto(), track_max_content(), at_least_px_fr(10)}))}),
               Size<float>{367, 208}});
  // The minimum counts as 0 but padding does not, so the grid is 6 px wide. Resolved afterwards,
  // 30% of 6 is 1.8 and changes nothing.
  c.push_back({"a percent minimum width of a grid item counting as 0 leaves its padding",
               node(S(), {node(S().grid().absolute(), {node(S().min_w(percent(30)).pad(0, 6, 0, 0))})}),
               Size<float>{176, 319}});
  // Without line placement the containing block is the padding box, not the content box, so the 10
  // px padding does not matter: the box is 190 x 10 at x = 5, y = 85.
  c.push_back({"absolute child of a grid", node(S().grid().size(px(200), px(100)).columns({track_fr(1)}).pad(10, 10, 10, 10),
                                                {node(S()), node(S().absolute().inset(px(5), px(5), auto_length, px(5)).h(px(10)))})});
  // An absolute child placed by lines has its grid area as containing block:
  // an auto line, or one the grid does not have, is the padding edge.
  const GridPlacement no_line{};
  const auto line = [](std::int16_t n) { return GridPlacement::line(n); };
  const auto span = [](std::int16_t n) { return GridPlacement::span(n); };
  c.push_back({"absolute children of a grid placed by lines",
               node(S().grid().size(px(200), px(120)).pad(10, 6, 8, 4).border(2, 3, 1, 2)
                        .columns({track_auto(), track_fr(1)}).rows({track_px(30), track_fr(1)}),
                    {node(S().pad(0, 4, 0, 0)),
                     node(S().absolute().col(line(2), line(2)).inset(px(7), auto_length, px(0), auto_length).size(px(10), px(10))),
                     node(S().absolute().col(line(2), no_line).inset(auto_length, px(7), px(0), auto_length).size(px(10), px(10))),
                     node(S().absolute().col(line(1), line(2)).row(line(2), no_line).inset(px(0), px(0), px(0), px(0))),
                     node(S().absolute().col(no_line, line(2)).row(line(1), line(2))
                              .inset(auto_length, px(0), auto_length, px(0)).size(percent(50), percent(50))),
                     node(S().absolute().col(line(5), no_line).row(line(-5), span(2)).inset(px(3), auto_length, px(3), auto_length)
                              .size(px(10), px(10))),
                     node(S().absolute().col(span(2), no_line).row(line(1), span(2)).inset(px(0), px(0), px(0), px(0)))})});
  // The columns are spread to x = 0, 130 and 260 and the rows centred from y = 27.5. An area ends
  // where its last track ends, not where the next begins, so the first box is 40 px wide and not
  // 130. The last one starts on the final column line, at x = 300, and has no width.
  c.push_back({"absolute children of a grid between spaced tracks",
               node(S().grid().size(px(300), px(100)).gap(10, 5).justify(C::SpaceBetween).content(C::Center)
                        .columns({track_px(40), track_px(40), track_px(40)}).rows({track_px(20), track_px(20)}),
                    {node(S().absolute().col(line(2), line(3)).inset(px(0), px(0), px(0), px(0))),
                     node(S().absolute().col(line(1), line(2)).row(line(2), line(3)).inset(px(0), px(0), px(0), px(0))),
                     node(S().absolute().col(line(3), no_line).row(no_line, line(2)).inset(px(0), px(0), px(0), px(0))),
                     node(S().absolute().col(line(4), no_line).row(line(3), no_line).inset(px(0), px(0), px(0), px(0)))})});
  // The area is x = 50 to 100, y = 40 to 80. Without insets the box is aligned in it like an item,
  // at x = 90, y = 55. The left inset of the second box replaces the alignment in that axis only:
  // x = 55, y = 55.
  c.push_back({"absolute child of a grid at its static position in its area",
               node(S().grid().size(px(200), px(100)).columns({track_px(50), track_px(50)}).rows({track_px(40), track_px(40)})
                        .items(K::Center).justify_items(K::End),
                    {node(S().absolute().col(line(2), line(3)).row(line(2), line(3)).size(px(10), px(10))),
                     node(S().absolute().col(line(2), line(3)).row(line(2), line(3)).size(px(10), px(10)).inset(px(5), auto_length, auto_length, auto_length))})});
  // An item spanning several tracks grows the intrinsic tracks it crosses
  // after the items of one track, and only by what they lack.
  c.push_back({"an item spanning an auto column and an implicit one",
               node(S().grid().columns({track_auto()}),
                    {text(S().col(no_line, span(2)), 8, 20, 9), text(S().col(line(1)), 1, 32, 9)}),
               Size<float>{150, 200}});
  // Tracks are grown by span length, not by the order of the items: single-column items first,
  // then the one spanning two, then the one spanning three, though that one comes earlier in the
  // list. Another order gives the columns different widths.
  c.push_back({"an item spanning min-content, max-content and auto columns",
               node(S().grid().columns({track_min_content(), track_max_content(), track_auto()}),
                    {text(S(), 2, 30, 10), text(S(), 2, 20, 10), node(S().w(px(5))),
                     text(S().col(line(1), span(3)), 6, 45, 10), text(S().col(line(2), span(2)), 3, 40, 10)}),
               Size<float>{400, 200}});
  // The second column may grow to its 30 px maximum and no further, so the rest of the wide item's
  // need falls on the auto column. That one also takes the space left over, giving 50, 30 and 220
  // px.
  c.push_back({"an item spanning a fixed column, a capped one and an auto one",
               node(S().grid().w(px(300)).columns({track_px(50), minmax({TrackBreadth::Kind::Auto, 0}, {TrackBreadth::Kind::Px, 30}), track_auto()}),
                    {node(S().col(line(1), span(3)).w(px(200)).h(px(10))), node(S().col(line(2)).w(px(10)).h(px(10)))}),
               Size<float>{300, 200}});
  // Single-row items give rows of 20, 0 and 10 px. One spanning item lacks 50 px, 25 a row, and
  // the other 80, 40 a row. Items of equal span are weighed together, so the middle row takes the
  // larger demand and not their sum: 45, 40 and 50 px.
  c.push_back({"items spanning two and three rows of a content-sized grid",
               node(S().grid().w(px(200)).columns({track_fr(1), track_fr(1)}).rows({track_auto(), track_min_content(), track_auto()}),
                    {node(S().h(px(20))), node(S().row(line(1), span(2)).h(px(70))), node(S().row(line(2), span(2)).h(px(90))),
                     node(S().h(px(10)))}),
               Size<float>{200, 300}});
  c.push_back({"items spanning a flexible column and auto ones",
               node(S().grid().columns({track_auto(), track_fr(2), track_fr(1)}),
                    {text(S(), 1, 30, 10), text(S().col(line(1), span(2)), 3, 30, 10), text(S().col(line(2), span(2)), 2, 50, 10)}),
               Size<float>{400, 200}});
  // A placement whose start falls before the first line adds implicit
  // tracks before the explicit grid, sized by the auto tracks counted
  // backwards; auto placement starts at the first of them.
  c.push_back({"an item ending on the first line gets an implicit column before the grid",
               node(S().grid().columns({track_min_content()}), {text(S().col(no_line, line(1)), 3, 31, 12)}),
               Size<float>{250, 200}});
  // The explicit lines are 1 to 3, so line -5 lies two columns before the grid. Counted backwards
  // from the grid, the auto columns give 30 and then 20 px, so the columns are 20, 30, 50 and 40,
  // and the first item covers 30 + 50.
  c.push_back({"a span back from line 2 and a negative line past the explicit grid",
               node(S().grid().columns({track_px(50), track_px(40)}).auto_columns({track_px(10), track_px(20), track_px(30)})
                        .auto_rows({track_px(15)}),
                    {node(S().col(span(2), line(2))), node(S().col(line(-5))), node(S()), node(S()), node(S())}),
               Size<float>{300, 200}});
  c.push_back({"rows before the explicit grid under auto placement",
               node(S().grid().w(px(200)).rows({track_px(30)}).auto_rows({track_auto()}).columns({track_fr(1), track_fr(1)}),
                    {node(S().row(no_line, line(1)).h(px(12))), node(S().row(line(-4), span(1)).h(px(7))), node(S()),
                     node(S().h(px(9))), node(S().absolute().row(line(1), line(2)).inset(px(0), px(0), px(0), px(0)))}),
               Size<float>{200, 300}});
  // Without explicit tracks the grid holds only the tracks its items reach,
  // though auto placement may take the tracks up to the first line.
  const Style no_explicit_columns = S().grid().auto_columns({track_px(20)}).h(px(10));
  c.push_back({"items before the first line of a grid without explicit columns",
               node(no_explicit_columns, {node(S().col(line(-3))), node(S().col(line(-5)))}), Size<float>{300, 200}});
  c.push_back({"an item ending before the first line of a grid without explicit columns",
               node(S().grid().auto_columns({track_px(20)}).gap(5, 5).h(px(10)), {node(S().col(no_line, line(-3)))}),
               Size<float>{300, 200}});
  // The automatic item goes into the column between line -2 and the first line, right of the
  // placed one, which makes that column part of the grid: 40 px in all.
  c.push_back({"an auto-placed item beside one before the first line of a grid without explicit columns",
               node(no_explicit_columns, {node(S().col(line(-3))), node(S())}), Size<float>{300, 200}});
  c.push_back({"an item in a later row under one before the first line of a grid without explicit columns",
               node(no_explicit_columns, {node(S().col(line(-3))), node(S().row(line(2)))}), Size<float>{300, 200}});
  c.push_back({"a row before the first line of a fixed-height grid without explicit rows",
               node(S().grid().h(px(105)).gap(0, 4), {node(S().row(no_line, line(-3)))}), Size<float>{98, 265}});
  // The automatic minimum size of an item spanning several tracks, one of
  // them flexible, is 0.
  c.push_back({"a shrinking flex item holding a grid whose item spans two flexible columns",
               node(S(), {node(S().max_w(percent(65)),
                               {node(S().grid().auto_columns({track_fr(3)}), {text(S().col(span(2)), 1, 21, 9)})})}),
               Size<float>{64, 209}});
  // The template has two columns, so the span of 3 needs a third one, made as an auto column. It
  // must be counted before the item is placed.
  c.push_back({"an item spanning flexible columns and an auto one in a shrink-to-fit grid",
               node(S().grid().columns({track_fr(2), track_fr(3)}),
                    {text(S().col(no_line, span(3)), 1, 22, 13), node(S().w(px(78)))}),
               Size<float>{63, 398}});
  // Rows are sized with the areas' widths as the columns are laid out,
  // gutters widened by the content distribution included.
  c.push_back({"a percent padding of an item spanning columns spread apart",
               node(S().grid().w(px(199)).justify(C::SpaceEvenly), {node(S().col(no_line, span(3)).pad({px(0), px(0), px(0), percent(4)}))}),
               Size<float>{282, 257}});
  c.push_back({"an absolute child on the lone line of a grid without rows spaced around",
               node(S().grid().h(px(85)).content(C::SpaceAround),
                    {node(S().absolute().row(line(1), no_line).inset(px(0), auto_length, auto_length, auto_length).size(px(10), px(10)))}),
               Size<float>{325, 222}});
  // Where the free space is indefinite, auto tracks stretch into the
  // grid's minimum size.
  c.push_back({"an empty auto column stretched to a growing grid's minimum width",
               node(S(), {text(S().basis(px(3)).grow(3), 5, 30, 7), node(S().grid().min_w(px(31)).grow(1).columns({track_auto()}))}),
               Size<float>{352, 376}});
  // Scrolling overflow would make an automatic minimum 0, but a set width counts as it is. The
  // column is 150 px wide and overflows the 142 available.
  c.push_back({"a scrolling grid item's set width is its minimum contribution",
               node(S().grid(), {node(S().w(px(150)).overflow(Overflow::Scroll, Overflow::Visible))}),
               Size<float>{142, 294}});
  // An item's automatic minimum asks no more than the fixed maximums of the
  // tracks it spans (and the gutters between them) hold, its padding and
  // border no less.
  const auto capped = [](TrackBreadth max) { return minmax({TrackBreadth::Kind::Auto, 0}, max); };
  const TrackBreadth px_max{TrackBreadth::Kind::Px, 30};
  // The item needs 3 + 11 = 14 px, but its automatic minimum is cut to the row's fixed maximum, so
  // the row is 11 px high.
  c.push_back({"an automatic minimum held to a fixed maximum row",
               node(S().grid().rows({capped({TrackBreadth::Kind::Px, 11})}),
                    {node(S().border(0, 0, 3, 0), {node(S().size(px(10), px(11)))})}),
               Size<float>{200, 200}});
  // The 50 px of content are held to the first column's 30 px maximum, and the auto column takes
  // the other 270.
  c.push_back({"an automatic minimum held to a fixed maximum column",
               node(S().grid().w(px(300)).columns({capped(px_max), track_auto()}), {node(S(), {node(S().size(px(50), px(10)))})})});
  // The grid's width is set, so the percentage maximum is definite: 10% of 200 holds the first
  // column to 20 px and leaves 180 for the second.
  c.push_back({"an automatic minimum held to a percentage maximum column",
               node(S().grid().w(px(200)).columns({capped({TrackBreadth::Kind::Percent, 10}), track_auto()}),
                    {node(S(), {node(S().size(px(50), px(10)))}), node(S().h(px(10)))})});
  // The limit for a spanning item is the sum of the maximums and the gutter between them: 30 + 5 +
  // 15 = 50 px. The item's 100 px of content do not push the columns beyond 30 and 15, and the
  // third gets 245.
  c.push_back({"an automatic minimum held to fixed maximum columns spanned with a gutter",
               node(S().grid().w(px(300)).gap(5, 0).columns({capped(px_max), capped({TrackBreadth::Kind::Px, 15}), track_auto()}),
                    {node(S().col(no_line, span(2)), {node(S().size(px(100), px(10)))}), node(S().col(line(1)).h(px(10)))})});
  // The margin leaves 20 of the 30 px, less than the 25 px border. A box cannot be smaller than
  // its border, so the item asks for 25 + 10 = 35 px and the column goes past its maximum.
  c.push_back({"an automatic minimum held to a fixed maximum column keeps its margin, padding and border",
               node(S().grid().w(px(300)).columns({capped(px_max), track_auto()}),
                    {node(S().margin(px(10), px(0), px(0), px(0)).border(25, 0, 0, 0), {node(S().size(px(50), px(10)))}),
                     node(S().col(line(1)).h(px(10)))})});
  // A max-content maximum is not a fixed limit, so the row takes the item's whole 40 px and
  // overflows the 5 px grid.
  c.push_back({"an automatic minimum held to a max-content row is not",
               node(S().grid().h(px(5)).rows({capped({TrackBreadth::Kind::MaxContent, 0})}), {node(S(), {node(S().size(px(10), px(40)))})}),
               Size<float>{200, 200}});
  // A ratio box of auto size fills its area's width and follows it through
  // the ratio; aligned in the inline axis, or stretched in the block axis
  // alone, it fills the height. Auto columns take its width from the rows
  // first estimated.
  c.push_back({"an empty ratio item fills the height of a fixed-height grid's auto row",
               node(S().grid().h(px(334)), {node(S().ratio(0.75f))}), Size<float>{400, 400}});
  // The fixed row gives the item its height before the columns are sized, so the ratio can supply
  // the width: 100 * 0.75 = 75 px.
  c.push_back({"an empty ratio item takes its auto column's width from a fixed row",
               node(S().grid().h(px(334)).rows({track_px(100)}), {node(S().ratio(0.75f))}), Size<float>{400, 400}});
  // The width comes first: 100 px, and so 100 px of height through the ratio, which overflows the
  // 50 px row. The item is not squeezed into its area.
  c.push_back({"an empty ratio item fills a fixed column's width",
               node(S().grid().columns({track_px(100)}).rows({track_px(50)}), {node(S().ratio(1))}), Size<float>{300, 300}});
  // A maximum height of 20 px is also a maximum width of 20 through the ratio, so the item does
  // not fill its column: 20 x 20.
  c.push_back({"an empty ratio item filling its column within the maximum its height carries over",
               node(S().grid().columns({track_px(100)}), {node(S().ratio(1).max_h(px(20)))}), Size<float>{300, 300}});
  // Aligned to the start, the item no longer fills the width. The row's 200 px give the height,
  // and the ratio makes it 400 px wide.
  c.push_back({"an empty ratio item aligned in the inline axis fills the row's height",
               node(S().grid().h(px(200)).justify_items(K::Start), {node(S().ratio(2))}), Size<float>{500, 300}});
  // Stretching is asked for in the block axis alone, so the 40 px row rules and the item is 40 x
  // 40 in a 100 px column.
  c.push_back({"an empty ratio item stretched in the block axis fills a fixed row's height",
               node(S().grid().columns({track_px(100)}).rows({track_px(40)}), {node(S().ratio(1).self(K::Stretch))}),
               Size<float>{300, 300}});
  // The row has no height yet that could be filled, so the ratio starts from the width: 157 / 1.5
  // is about 104.67 px. Padding is part of that box and is not added to it.
  c.push_back({"an empty ratio item stretched in the block axis sizes its auto row by the width it fills",
               node(S().grid().w(px(157)), {node(S().ratio(1.5f).self(K::Stretch).pad(6, 20, 11, 9))}), Size<float>{300, 300}});
  // Neither axis stretches and there is no content, so the ratio has no side to start from and the
  // box stays 0 x 0.
  c.push_back({"an empty ratio item aligned in both axes stays empty",
               node(S().grid().h(px(200)).items(K::Center).justify_items(K::Start), {node(S().ratio(2))}), Size<float>{500, 300}});
  return c;
}

// A tree of boxes (no text) with its axes exchanged: what a case shows of
// columns, its twin shows of rows.
Style transposed(const Style& a) {
  // Starts as a copy, so whatever has no direction is carried over unchanged. Everything below
  // reads from `a` and writes to `t`; reading `t` would pick up values already exchanged.
  Style t = a;
  // Edges are listed left, right, top, bottom, so each pair changes places whole: top becomes left
  // and bottom becomes right. The picture is mirrored along its diagonal, not turned.
  auto edges = [](const Edges<Dimension>& e) { return Edges<Dimension>{e.top, e.bottom, e.left, e.right}; };
  t.overflow = {a.overflow.y, a.overflow.x};
  t.inset = edges(a.inset);
  t.margin = edges(a.margin);
  t.padding = edges(a.padding);
  t.border = edges(a.border);
  t.size = {a.size.height, a.size.width};
  t.min_size = {a.min_size.height, a.min_size.width};
  t.max_size = {a.max_size.height, a.max_size.width};
  t.gap = {a.gap.height, a.gap.width};
  // The ratio is width over height, so exchanging the axes inverts it: 2 becomes 0.5. A box
  // without a ratio must stay without one.
  if (a.aspect_ratio) t.aspect_ratio = 1.0f / *a.aspect_ratio;
  // The align values act on the block axis and the justify values on the inline one, so they trade
  // places together with the sizes.
  t.align_items = a.justify_items;
  t.justify_items = a.align_items;
  t.align_self = a.justify_self;
  t.justify_self = a.align_self;
  t.align_content = a.justify_content;
  t.justify_content = a.align_content;
  // Indexed by the numeric value of the direction, so the table relies on the enumerators standing
  // in the order Row, Column, RowReverse, ColumnReverse. A reversed direction stays reversed in
  // its twin. Reordering the enum would silently build wrong twins.
  static constexpr FlexDirection directions[] = {FlexDirection::Column, FlexDirection::Row,
                                                 FlexDirection::ColumnReverse, FlexDirection::RowReverse};
  t.flex_direction = directions[static_cast<int>(a.flex_direction)];
  // The same kind of table: it needs the order Row, Column, RowDense, ColumnDense and keeps a
  // dense flow dense.
  static constexpr GridAutoFlow flows[] = {GridAutoFlow::Column, GridAutoFlow::Row, GridAutoFlow::ColumnDense,
                                           GridAutoFlow::RowDense};
  t.grid_auto_flow = flows[static_cast<int>(a.grid_auto_flow)];
  // Only a style that has grid settings gets them exchanged; a plain box is left without any.
  if (a.grid.has_value()) {
    const GridStyle& g = *a.grid;
    GridStyle& u = t.grid.make();
    u.grid_template_rows = g.grid_template_columns;
    u.grid_template_columns = g.grid_template_rows;
    u.grid_auto_rows = g.grid_auto_columns;
    u.grid_auto_columns = g.grid_auto_rows;
    // Line names are listed by line, so they have to move along with the tracks they lie between.
    u.grid_template_row_names = g.grid_template_column_names;
    u.grid_template_column_names = g.grid_template_row_names;
    u.grid_row = g.grid_column;
    u.grid_column = g.grid_row;
    // The areas came over with the copy and are exchanged in place: rows 1 to 2 and columns 2 to 4
    // become rows 2 to 4 and columns 1 to 2. The names stay, so placements by area name find the
    // turned area.
    for (GridTemplateArea& area : u.grid_template_areas) {
      std::swap(area.row_start, area.column_start);
      std::swap(area.row_end, area.column_end);
    }
  }
  return t;
}

// Rebuilds the tree from the styles and children alone, in the same order, so node n of the twin
// matches node n of the original. Anything else a box holds is not carried over, which is why the
// fixtures passed here have no text.
Fx transposed(const Fx& fx) {
  Fx t = node(transposed(fx.style));
  for (const Fx& c : fx.children) t.children.push_back(transposed(c));
  return t;
}

// Placements by the names of lines and areas, each in a column and, as its
// twin, in a row.
std::vector<Case> named_line_cases() {
  std::vector<Case> c;
  // Adds a fixture and its twin, so one description tests both axes. The available space is
  // exchanged as well: 300 x 200 becomes 200 x 300. The space is always given, so these fixtures
  // do not depend on the root's own size.
  const auto both = [&c](const std::string& name, const Fx& fx, Size<float> space) {
    c.push_back({name + " (columns)", fx, space});
    c.push_back({name + " (rows)", transposed(fx), Size<float>{space.height, space.width}});
  };
  const GridPlacement no_line{};
  const auto line = [](std::int16_t n) { return GridPlacement::line(n); };
  const auto span = [](std::int16_t n) { return GridPlacement::span(n); };
  // An index of 0 stands for a name given without a number. That matters, because only such a name
  // may mean the side of an area.
  const auto named = [](const char* name, std::int16_t n = 0) { return GridPlacement::named(name, n); };
  const auto named_span = [](const char* name, std::int16_t n = 1) { return GridPlacement::named_span(name, n); };
  const Size<float> space{300, 200};
  // [x] 50px [y] 60px [x] 70px
  const S x_y_x = S().grid().columns({track_px(50), track_px(60), track_px(70)}).column_names({{"x"}, {"y"}, {"x"}});
  // [x] 50px [y] 60px 70px
  const S x_y = S().grid().columns({track_px(50), track_px(60), track_px(70)}).column_names({{"x"}, {"y"}});
  // 50px [x] 60px, in a grid 300 px wide
  const S one_x = S().grid().w(px(300)).columns({track_px(50), track_px(60)}).column_names({{}, {"x"}});
  const S unnamed = S().grid().w(px(300)).columns({track_px(50), track_px(60)});
  // Shared by the fixtures, each of which copies it with S(item) before adding a placement, so the
  // original stays plain. Its 10 px height becomes a width in the twin.
  const S item = S().h(px(10));

  both("a span reaches the next line of its name", node(x_y_x, {node(S(item).col(line(1), named_span("x")))}), space);
  both("a span past the lines of its name counts implicit lines after the grid",
       node(x_y_x, {node(S(item).col(line(1), named_span("x", 2)))}), space);
  both("a span back to the first line of its name", node(x_y, {node(S(item).col(named_span("x"), line(4)))}), space);
  both("a name no line carries is the first implicit line",
       node(unnamed, {node(S(item).col(named("q"), named("q"))), node(S(item).w(px(20)))}), space);
  both("an index past the lines of a name counts implicit lines after the grid",
       node(one_x, {node(S(item).col(named("x", 2)))}), space);
  both("a negative index past the lines of a name counts implicit lines before the grid",
       node(one_x, {node(S(item).col(named("x", -2))), node(S(item)), node(S(item))}), space);
  both("spans of a name no line carries count implicit lines on their side",
       node(unnamed, {node(S(item).col(line(1), named_span("q"))), node(S(item).col(named_span("q", 2), line(2)))}),
       space);
  // With the other side auto there is no line to search from, so the name and its count are both
  // dropped: the items span one track, not two or three.
  both("a span of a name beside an auto side spans one track",
       node(S(x_y_x).w(px(300)),
            {node(S(item).col(named_span("x", 2))), node(S(item).col(no_line, named_span("y", 3))), node(S(item))}),
       space);
  // Two spans fix no line, so the end's is ignored. The first item keeps its plain span of 2; for
  // the others a named span is left alone, which means one track.
  both("of two spans the end's goes",
       node(S(x_y_x).w(px(300)),
            {node(S(item).col(span(2), named_span("x"))), node(S(item).col(named_span("x", 2), span(2))),
             node(S(item).col(named_span("x"), named_span("y")))}),
       space);
  both("names on both sides, swapped and equal",
       node(x_y_x, {node(S(item).col(named("x", 2), named("x"))), node(S(item).col(named("y"), named("y", -1)))}),
       space);
  both("a name alone is an area's side first, a name with an index never",
       node(S().grid().columns({track_px(50), track_px(60), track_px(70)}).column_names({{"a"}, {"a-start", "b"}, {"a"}}),
            {node(S(item).col(named("a"), named("a"))), node(S(item).col(named("a", 1), no_line)),
             node(S(item).col(named("a", -1), named_span("b")))}),
       space);
  both("area sides and lines counted among the names of several areas",
       node(S().grid().columns({track_px(40), track_px(50), track_px(60)}).column_names({{"b-end"}, {}, {"a-end"}})
                .rows({track_px(20), track_px(30)})
                .areas({{"a", 1, 2, 2, 4}, {"b", 2, 3, 1, 3}}),
            {node(S(item).col(named("a-start"), named("b-end", 2))), node(S(item).col(named("b"), named("a"))),
             node(S(item).col(named("a-end", -1), named_span("b-end", 2))), node(S(item).col(named("a"), line(1))),
             node(S(item).col(named_span("a-start"), named("a-end", 1)))}),
       space);
  both("absolute boxes on named lines the grid has and has not",
       node(S(one_x).h(px(100)).pad(7, 9, 5, 3),
            {node(S(item)), node(S(item).col(named("x", 3))),
             node(S().absolute().col(line(1), named_span("x")).inset(px(0), px(0), px(0), auto_length).h(px(10))),
             node(S().absolute().col(line(2), named_span("q")).inset(px(0), px(0), px(20), auto_length).h(px(10))),
             node(S().absolute().col(named("x", -2), named("x")).inset(px(0), px(0), px(40), auto_length).h(px(10))),
             node(S().absolute().col(named("x", 2), named_span("x", 2)).inset(px(0), px(0), px(60), auto_length).h(px(10)))}),
       space);
  // Tens of thousands of implicit tracks on each side, searched from the
  // first for every item: auto placement steps past the item in its way, not
  // a line at a time.
  both("items packed densely beside one over the farthest lines a name reaches",
       node(S().grid().flow(GridAutoFlow::RowDense).auto_columns({track_px(1)}).auto_rows({track_px(1)}),
            {node(S().col(named("q", -32768), named("q", 32767)).row(named("q", -32768), named_span("q", 32767))),
             node(S()), node(S().col(span(32767))), node(S().col(named("q"))), node(S().row(named("q", -1)))}),
       space);
  // A line the cursor searched from its middle on is left for the next
  // line, whose start it has not tried, whatever stands in the way after it.
  both("an auto item after one over several rows in a set column takes the next row's first cell",
       node(S().grid().columns({track_px(40), track_px(50), track_px(60)}).auto_rows({track_px(10)}),
            {node(S().col(line(3), no_line).row(no_line, span(5))), node(S())}),
       space);
  // Rows free of the items in the way only below all of them: the search
  // goes from the end of one to the end of the next.
  both("auto items below spans of rows that end one after another",
       node(S().grid().columns({track_px(40), track_px(50)}).auto_rows({track_px(10), track_px(15)}),
            {node(S().row(span(3))), node(S().row(span(6))), node(S().col(span(2))), node(S().row(span(2))),
             node(S().col(span(2)))}),
       space);
  return c;
}

// Puts all fixtures in one list, has the browser lay them out in a single run, then lays each out
// with our engine and compares box by box. A fixture is known by its index in the list and a box
// by its index in the tree, so both sides must number them alike.
TEST(FlexgridBrowserReference, FixturesMatchChromium) {
  const std::string chromium = chromium_binary();
  // Comes before anything is built, since without the browser there is nothing to compare with.
  REQUIRE_OR_SKIP(!chromium.empty(), "chromium is not installed: the browser reference layouts cannot be made");
  std::vector<Case> cases = flexbox_cases();
  for (Case& g : grid_cases()) cases.push_back(std::move(g));
  for (Case& g : named_line_cases()) cases.push_back(std::move(g));
  std::vector<Sheet> fixtures;
  // The sheets point into `cases`, so the list must be complete before this loop and must not grow
  // afterwards: a reallocation would leave the pointers dangling.
  for (const Case& c : cases) fixtures.push_back({&c.fx, c.space()});
  const Rects reference = browser_rects(fixtures, chromium);
  // An empty result means the whole run failed. Stopping here gives one clear message instead of a
  // missing box in the first fixture.
  ASSERT_FALSE(reference.empty()) << "chromium reported no layout";

  // Chromium keeps layout positions in steps of 1/64 px, while ours are floats: 160 / 3 is 53.3333
  // here and 53.3281 there. One full step is allowed, and the extra 0.001 absorbs float error in a
  // difference that lies right at the step.
  constexpr float tolerance = 1.0f / 64.0f + 1e-3f;
  for (std::size_t f = 0; f < cases.size(); ++f) {
    const Fx& fx = cases[f].fx;
    // Must be the same space the sheet was given above, or the two layouts answer different
    // questions.
    const std::vector<Box> ours = run(fx, cases[f].space().width, cases[f].space().height);
    std::vector<bool> hidden;
    hidden_flags(fx, false, hidden);
    // The flags are read by box index below, so a list of another length would shift them or run
    // out of bounds. The fixture's name is printed because the detailed trace is not set up yet.
    ASSERT_EQ(ours.size(), hidden.size()) << cases[f].name;
    for (std::size_t n = 0; n < ours.size(); ++n) {
      // The key is the pair of indexes the browser's boxes were stored under. The casts are needed
      // because braces do not allow an unsigned index to narrow to int.
      const auto it = reference.find({static_cast<int>(f), static_cast<int>(n)});
      // Has to stop the test, because the iterator is dereferenced next.
      ASSERT_NE(it, reference.end()) << cases[f].name << " node " << n;
      const auto& r = it->second;
      // Prints both rectangles with any failure below. The fixture number matters where a loop
      // adds several cases under one name, as for "align-items".
      SCOPED_TRACE(testing::Message() << "fixture " << f << " \"" << cases[f].name << "\" node " << n << ": ours ("
                                      << ours[n].x << ", " << ours[n].y << ", " << ours[n].w << ", " << ours[n].h
                                      << ") chromium (" << r[0] << ", " << r[1] << ", " << r[2] << ", " << r[3] << ")");
      // The reference is ordered x, y, width, height. The checks do not stop the test, so one run
      // reports all differing sides. Sizes are compared for hidden boxes as well.
      EXPECT_NEAR(ours[n].w, r[2], tolerance);
      EXPECT_NEAR(ours[n].h, r[3], tolerance);
      // A box under display: none is not placed anywhere, so its position means nothing and only
      // its size is held to the browser's.
      if (!hidden[n]) {
        EXPECT_NEAR(ours[n].x, r[0], tolerance);
        EXPECT_NEAR(ours[n].y, r[1], tolerance);
      }
    }
  }
}

}  // namespace
