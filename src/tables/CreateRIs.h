#pragma once

namespace kestrel {

class Context;

// Create RIs: foreign keys and the cascade registration.
void CreateRIsStep(Context& ctx);

}  // namespace kestrel
