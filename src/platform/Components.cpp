/*
 * Stores a component's owned children: they are freed when it dies, and FindComponent returns its
 * first direct child with a matching name, or null.
 */
#include "platform/Components.h"

#include <algorithm>

namespace vcl {

TComponent::TComponent(TComponent* owner) : FOwner(owner) {}

TComponent::~TComponent() {
    DestroyComponents();
}

void TComponent::DestroyComponents() {
    // Popping singly fixes the destruction order; clear() would not guarantee it.
    while (!FComponents.empty())
        FComponents.pop_back();
}

TComponent* TComponent::FindComponent(const String& name) const {
    const auto it =
        std::find_if(FComponents.begin(), FComponents.end(),
                     [&name](const auto& component) { return component->Name() == name; });
    return it != FComponents.end() ? it->get() : nullptr;
}

} // namespace vcl
