// Owners of what GLib and GObject hand out. Header only: the code that
// includes it links GLib itself.
#pragma once
#include <glib-object.h>

#include "portable/owner.hpp"

namespace orvane {

namespace glib_release {
template <class T> void object(T* p) { g_object_unref(p); }
inline void bytes(GBytes* p) { g_bytes_unref(p); }
inline void text(gchar* p) { g_free(p); }
inline void error(GError* p) { g_error_free(p); }
inline void variant(GVariant* p) { g_variant_unref(p); }
}  // namespace glib_release

// One GObject reference.
template <class T> using GObjectOwner = Owner<T*, &glib_release::object<T>>;
using GBytesOwner = Owner<GBytes*, &glib_release::bytes>;
using GTextOwner = Owner<gchar*, &glib_release::text>;
using GErrorOwner = Owner<GError*, &glib_release::error>;
// A variant reference that is not floating: sink a floating one first.
using GVariantOwner = Owner<GVariant*, &glib_release::variant>;

}  // namespace orvane
