// Components: named objects owned by another component and destroyed with it.
#pragma once

#include "platform/Types.h"

#include <memory>
#include <vector>

namespace vcl {

class TComponent : public TObject {
  public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const String& Name() const { return FName; }
    void SetName(const String& value) { FName = value; }
    TComponent* Owner() const { return FOwner; }

    // Takes ownership; owned components are destroyed in reverse order of insertion.
    template <class T> T* Own(std::unique_ptr<T> component) {
        FComponents.push_back(std::move(component));
        return static_cast<T*>(FComponents.back().get());
    }
    const std::vector<std::unique_ptr<TComponent>>& Components() const { return FComponents; }
    TComponent* FindComponent(const String& name) const;

  protected:
    void DestroyComponents();

  private:
    String FName;
    TComponent* FOwner;
    std::vector<std::unique_ptr<TComponent>> FComponents;
};

} // namespace vcl
