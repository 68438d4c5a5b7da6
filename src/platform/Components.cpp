#include "platform/Components.h"

namespace vcl {

TComponent::TComponent(TComponent* owner) : FOwner(owner) {}

TComponent::~TComponent() {
    DestroyComponents();
}

void TComponent::DestroyComponents() {
    while (!FComponents.empty())
        FComponents.pop_back();
}

TComponent* TComponent::FindComponent(const String& name) const {
    for (const auto& component : FComponents) {
        if (component->Name() == name)
            return component.get();
    }
    return nullptr;
}

} // namespace vcl
