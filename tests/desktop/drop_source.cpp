// A drag source for the desktop tests: a small window whose label can be
// dragged with the pointer and offers one file (a file:// address given on
// the command line) as text/uri-list, the way a file manager does. It
// reports on standard output when a drag begins and how it ends.
#include <gtk/gtk.h>

#include <cstdio>

namespace {

const char* g_uri = nullptr;

void say(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

void on_begin(GtkWidget*, GdkDragContext*, gpointer) { say("begin"); }

void on_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
  const gchar* uris[] = {g_uri, nullptr};
  gtk_selection_data_set_uris(data, const_cast<gchar**>(uris));
  say("data-sent");
}

gboolean on_failed(GtkWidget*, GdkDragContext*, GtkDragResult result, gpointer) {
  say(result == GTK_DRAG_RESULT_NO_TARGET ? "refused" : "failed");
  return TRUE;  // no snap-back animation
}

void on_end(GtkWidget*, GdkDragContext*, gpointer) { say("end"); }

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: drop_source FILE-URI\n");
    return 2;
  }
  g_uri = argv[1];

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drop source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
  GtkWidget* handle = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(handle), gtk_label_new("drag me"));
  gtk_container_add(GTK_CONTAINER(window), handle);

  GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(handle, GDK_BUTTON1_MASK, &target, 1,
                      static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
  g_signal_connect(handle, "drag-begin", G_CALLBACK(on_begin), nullptr);
  g_signal_connect(handle, "drag-data-get", G_CALLBACK(on_data_get), nullptr);
  g_signal_connect(handle, "drag-failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect(handle, "drag-end", G_CALLBACK(on_end), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
