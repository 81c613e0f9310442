// The toolkit's scene compositor: the view tree and its builders, and the
// mounting of a view tree into the flat node list, node geometry, masks and
// the range painter.
#pragma once

#include "nivora_compositor/layout_builder.hpp"
#include "nivora_compositor/render/geometria.hpp"
#include "nivora_compositor/render/leaf_map.hpp"
#include "nivora_compositor/render/medicion_firma.hpp"
#include "nivora_compositor/render/memo.hpp"
#include "nivora_compositor/render/montaje.hpp"
#include "nivora_compositor/render/pintado.hpp"
#include "nivora_compositor/render/rango.hpp"
#include "nivora_compositor/render/retenido.hpp"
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
