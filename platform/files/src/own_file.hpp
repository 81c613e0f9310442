// Where a writer's save goes and how it gets there (replace_own_file in
// plat/files/files.hpp): the writer's own name, held between its saves.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "place.hpp"

namespace plat::files::detail {

// The name in the place's folder the writer `own` saves to.
[[nodiscard]] std::string own_name(const Place& place, const OwnFile& own);

// Puts the named temporary `temporary`, already held by the writer, at the
// writer's name: over its own file, or into the name once a file of this
// user's that nobody holds is kept aside there (a reservation left behind is
// replaced); into the first free name beside it (name_beside) when what is
// at the name may not be touched. Gives the name it took; sets `kept` to the
// name a kept file took.
[[nodiscard]] std::expected<std::string, Error> put_own_file(const Place& place, const std::string& temporary,
                                                             const OwnFile& own, std::optional<std::string>& kept);

// What the place's name holds now that a writer would save beside: None
// when it is free, holds a file nobody holds, or nothing can be said of it.
[[nodiscard]] Occupant occupant_of(const Place& place);

}  // namespace plat::files::detail
