// The toolkit's scene compositor: the view tree and its builders, mounting
// into the flat node list with retained re-mounts, memoised subtrees and
// size-dependent builders, node geometry, masks, the range painter, over
// layers, the repaint cache, boundary suggestions, hit testing, focus order
// and scroll chains, implicit, size and hero animations, and ripples.
#pragma once

#include "nivora_compositor/anim/implicit.hpp"
#include "nivora_compositor/anim/size.hpp"
#include "nivora_compositor/anim/timing.hpp"
#include "nivora_compositor/hero/hero.hpp"
#include "nivora_compositor/layout_builder.hpp"
#include "nivora_compositor/render/cache.hpp"
#include "nivora_compositor/render/capas.hpp"
#include "nivora_compositor/render/geometria.hpp"
#include "nivora_compositor/render/hit.hpp"
#include "nivora_compositor/render/leaf_map.hpp"
#include "nivora_compositor/render/medicion.hpp"
#include "nivora_compositor/render/medicion_firma.hpp"
#include "nivora_compositor/render/memo.hpp"
#include "nivora_compositor/render/montaje.hpp"
#include "nivora_compositor/render/pintado.hpp"
#include "nivora_compositor/render/rango.hpp"
#include "nivora_compositor/render/retenido.hpp"
#include "nivora_compositor/ripple/ripple.hpp"
#include "nivora_compositor/sugerencia.hpp"
#include "nivora_compositor/view/census.hpp"
#include "nivora_compositor/view/handlers.hpp"
#include "nivora_compositor/view/message.hpp"
#include "nivora_compositor/view/node.hpp"
#include "nivora_compositor/view/semantics.hpp"
#include "nivora_compositor/view/shared_fn.hpp"
#include "nivora_compositor/view/text_spec.hpp"
#include "nivora_compositor/view/types.hpp"
#include "nivora_compositor/view/view.hpp"

namespace nivora_compositor {
using view::TextSpec;
using view::View;
}  // namespace nivora_compositor
