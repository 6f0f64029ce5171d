/*
 * Keeps one weak handle to the host, replaced by SetServiceHost and checked on every ServiceHost
 * call.
 */
#include "core/tessel/service_host.h"

namespace Core {
namespace {
Ref<Component>& Host() {
    static Ref<Component> host;
    return host;
}
}  // namespace

Component& ServiceHost() {
    if (!Host()) throw MissingReferenceError("no GameRoot hosts the foundation services");
    return *Host();
}

void SetServiceHost(Component* host) {
    Host() = Ref<Component>(host);
}
}  // namespace Core
