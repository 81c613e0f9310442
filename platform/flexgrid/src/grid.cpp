#include "engine.hpp"
namespace plat::flexgrid {
Size<float> Engine::compute_grid(std::uint32_t slot, const LayoutInput& in) { return compute_flexbox(slot, in); }
}
