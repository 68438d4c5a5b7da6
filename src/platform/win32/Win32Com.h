// What every COM object of the backend (the accessibility and UI Automation providers) needs
// of IUnknown: a reference count whose last release deletes the object, and QueryInterface
// over the interfaces it offers. Private to the backend.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <unknwn.h>

namespace vcl::win32 {

// The references to a T, which starts with one: its creator's.
template <class T> class TComReferences {
  public:
    ULONG Add() { return ++FCount; }
    // Deletes object (the T that holds this count) once no reference is left.
    ULONG Release(T* object) {
        const ULONG left = --FCount;
        if (left == 0)
            delete object;
        return left;
    }

  private:
    ULONG FCount = 1;
};

// An interface an object offers: its id, and the object as that interface (null where the
// object does not offer it now).
struct TComOffer {
    const IID& Iid;
    void* Interface;
};

// QueryInterface of self over what it offers: the interface asked for, with a reference added.
inline HRESULT QueryOffered(IUnknown& self, REFIID iid, void** object,
                            std::initializer_list<TComOffer> offers) {
    if (object == nullptr)
        return E_POINTER;
    for (const TComOffer& offer : offers) {
        if (offer.Interface != nullptr && IsEqualIID(iid, offer.Iid)) {
            *object = offer.Interface;
            self.AddRef();
            return S_OK;
        }
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace vcl::win32
