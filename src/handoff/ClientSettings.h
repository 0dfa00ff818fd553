#pragma once

namespace kestrel {

class Context;

// Client settings rewrite: ServerName and DataBaseName of [Database].
void TessaronIniStep(Context& ctx);

}  // namespace kestrel
