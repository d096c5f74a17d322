/*
 * Runs the program as one GTK application whose single window is a WebKit view of the interface.
 * The caller opens the display, constructs the object, claims the single instance and calls run(),
 * which stores its arguments and enters the main loop; the first activation builds the window from
 * them, later ones bring it back. The window's handlers sort traffic into own pages, downloads and
 * outside links. quit() and the sending half of notify() go through the main loop, while D-Bus
 * queries block their caller.
 */
#include "host/linux/desktop_app.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <iostream>

#include "host/autostart.hpp"

namespace veldo::host {

namespace {
constexpr const char* kAppId = "com.veldo.warehouse";
constexpr const char* kWindowTitle = "ولدو";
constexpr int kWidth = 1100;
constexpr int kHeight = 720;

// The loopback origin the window may show ("http://127.0.0.1:<port>/").
std::string originOf(const std::string& url) {
  auto scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  auto slash = url.find('/', scheme + 3);
  return slash == std::string::npos ? url + "/" : url.substr(0, slash + 1);
}

bool startsWith(const char* s, const std::string& prefix) {
  return s && std::string_view(s).substr(0, prefix.size()) == prefix;
}

// Asks the bus in two ways: NameHasOwner finds a service that is running, ListActivatableNames one
// the bus would start on demand. A failed query is passed over, so false also covers a bus that
// does not answer. Each call may block for 2 seconds, so 4 per name.
bool busNameAvailable(GDBusConnection* bus, const char* name) {
  if (!bus) return false;
  for (const char* method : {"NameHasOwner", "ListActivatableNames"}) {
    GError* err = nullptr;
    bool hasOwner = std::string_view(method) == "NameHasOwner";
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        hasOwner ? g_variant_new("(s)", name) : nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &err);
    if (!reply) {
      g_clear_error(&err);
      continue;
    }
    bool found = false;
    if (hasOwner) {
      gboolean owned = FALSE;
      g_variant_get(reply, "(b)", &owned);
      found = owned;
    } else {
      GVariantIter* iter = nullptr;
      // "&s" lends a pointer into the reply instead of copying, so n is valid only until the reply
      // is released.
      const char* n = nullptr;
      g_variant_get(reply, "(as)", &iter);
      while (g_variant_iter_next(iter, "&s", &n))
        if (std::string_view(n) == name) found = true;
      g_variant_iter_free(iter);
    }
    g_variant_unref(reply);
    if (found) return true;
  }
  return false;
}

// Returns a reference the caller must release, or null when the asset is not found, cannot be
// decompressed or does not decode as an image. The loader owns the pixbuf, hence the extra
// reference before the loader is let go.
GdkPixbuf* pixbufFrom(embed::Bundle assets, const char* path) {
  const embed::File* f = embed::find(assets, path);
  if (!f) return nullptr;
  auto body = embed::decompress(*f);
  if (!body) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(body->data()), body->size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf) g_object_ref(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf;
}

}  // namespace

struct DesktopApp::Window {
  DesktopApp* owner = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::string origin;

  // Downloads ask where to save, in the window, like any desktop program.
  static gboolean onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer data) {
    // The dialog runs a nested main loop, so this returns only after the user has answered. TRUE
    // tells WebKit that the choice was made here.
    auto* self = static_cast<Window*>(data);
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(nullptr, GTK_WINDOW(self->window), GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD))
      gtk_file_chooser_set_current_folder(chooser, dir);
    gtk_file_chooser_set_current_name(chooser, suggested && *suggested ? suggested : "download");
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
      gchar* uri = gtk_file_chooser_get_uri(chooser);
      // The dialog has already asked about replacing a file; without this WebKit would fail the
      // download when the file exists.
      webkit_download_set_allow_overwrite(download, TRUE);
      webkit_download_set_destination(download, uri);
      g_free(uri);
    } else {
      webkit_download_cancel(download);
    }
    g_object_unref(dialog);
    return TRUE;
  }

  static void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), data);
  }

  // The window shows only the program's own pages; links elsewhere open in the system
  // browser, and files the page offers are downloaded.
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
    // TRUE means decided here, FALSE leaves it to WebKit, which goes on with the load. Responses
    // are handled first because their decision object is of another class than the navigation cast
    // below expects.
    auto* self = static_cast<Window*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      WebKitURIResponse* r = webkit_response_policy_decision_get_response(response);
      SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(r);
      const char* disposition = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
      bool attachment = disposition && g_str_has_prefix(disposition, "attachment");
      if (attachment || !webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_download(decision);
        return TRUE;
      }
      return FALSE;
    }
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    // A blob address has the origin right after its scheme, so it is tested with the origin's
    // closing slash cut off. Addresses with data: and about: name no host and pass by scheme.
    bool own = startsWith(uri, self->origin) ||
               startsWith(uri, "blob:" + self->origin.substr(0, self->origin.size() - 1)) || startsWith(uri, "data:") ||
               startsWith(uri, "about:");
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && own) return FALSE;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && own) {
      webkit_policy_decision_ignore(decision);  // no second window; the page stays one window
      return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    // The load is dropped in any case; the system browser is tried only when the user's own action
    // led here, so a script cannot open it unprompted.
    if (uri && webkit_navigation_action_is_user_gesture(action)) self->owner->openExternal(uri);
    return TRUE;
  }

  // Camera, location, notifications from the page and the like are not asked for here.
  static gboolean onPermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
  }

  // WebKit sends "close" when the page calls window.close(). Destroying the window fires the
  // "destroy" handler set in activate(), which ends run().
  static void onClose(WebKitWebView*, gpointer data) { gtk_widget_destroy(static_cast<Window*>(data)->window); }
};

bool DesktopApp::openDisplay() { return gtk_init_check(nullptr, nullptr); }

DesktopApp::DesktopApp() {
  g_set_prgname(kAppId);
  g_set_application_name("Veldo");
  app_ = gtk_application_new(kAppId, G_APPLICATION_DEFAULT_FLAGS);
}

DesktopApp::~DesktopApp() {
  window_.reset();
  if (app_) g_object_unref(app_);  // gives the bus name back
}

bool DesktopApp::claimSingleInstance() {
  GError* err = nullptr;
  if (!g_application_register(G_APPLICATION(app_), nullptr, &err)) {
    // No session bus: run alone; the data folder's lock still keeps a second copy out.
    std::cerr << "veldo: single-instance check unavailable: " << (err ? err->message : "unknown") << "\n";
    g_clear_error(&err);
    return true;
  }
  if (!g_application_get_is_remote(G_APPLICATION(app_))) return true;
  g_application_activate(G_APPLICATION(app_));  // the running copy shows its window
  // The activation may still be queued on the connection, and the caller ends right after this, so
  // it is flushed or it might never leave the process.
  if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app_)))
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  return false;
}

// The fields are set before the main loop starts because activate() reads them from inside it.
// GApplication gets no arguments, so it has nothing to parse and simply activates.
int DesktopApp::run(const std::string& launchUrl, bool hidden, embed::Bundle assets) {
  launchUrl_ = launchUrl;
  hidden_ = hidden;
  assets_ = assets;
  g_signal_connect(app_, "activate",
                   G_CALLBACK(+[](GApplication*, gpointer self) { static_cast<DesktopApp*>(self)->activate(); }), this);
  return g_application_run(G_APPLICATION(app_), 0, nullptr);
}

void DesktopApp::activate() {
  // The window pointer is null once the window was closed, so an activation arriving while the
  // program ends does nothing.
  if (activatedOnce_) {
    // A second start: show the same window and give it the keyboard focus.
    if (window_ && window_->window) {
      gtk_widget_show(window_->window);
      gtk_window_present_with_time(GTK_WINDOW(window_->window), GDK_CURRENT_TIME);
    }
    return;
  }
  activatedOnce_ = true;
  window_ = std::make_unique<Window>();
  Window& w = *window_;
  w.owner = this;
  w.origin = originOf(launchUrl_);

  // A GtkApplication keeps running while it has a window, shown or not, which keeps a hidden start
  // alive.
  w.window = gtk_application_window_new(app_);
  gtk_window_set_title(GTK_WINDOW(w.window), kWindowTitle);
  gtk_window_set_default_size(GTK_WINDOW(w.window), kWidth, kHeight);
  GList* icons = nullptr;
  for (const char* path : {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png"})
    if (GdkPixbuf* p = pixbufFrom(assets_, path)) icons = g_list_append(icons, p);
  if (icons) {
    // GTK takes its own references to the icons, so ours are released right after.
    gtk_window_set_icon_list(GTK_WINDOW(w.window), icons);
    g_list_free_full(icons, g_object_unref);
  }
  // Closing the window ends run(). The pointer is cleared first so that activate() cannot present
  // a destroyed widget.
  g_signal_connect(w.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* app = static_cast<DesktopApp*>(self);
                     app->window_->window = nullptr;
                     app->quit();
                   }),
                   this);

  // The program's data lives in the core; the web view keeps nothing between runs.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  g_signal_connect(context, "download-started", G_CALLBACK(Window::onDownloadStarted), &w);
  w.view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  g_object_unref(context);
  WebKitSettings* settings = webkit_web_view_get_settings(w.view);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  g_signal_connect(w.view, "decide-policy", G_CALLBACK(Window::onDecidePolicy), &w);
  g_signal_connect(w.view, "permission-request", G_CALLBACK(Window::onPermission), &w);
  g_signal_connect(w.view, "close", G_CALLBACK(Window::onClose), &w);
  gtk_container_add(GTK_CONTAINER(w.window), GTK_WIDGET(w.view));
  webkit_web_view_load_uri(w.view, launchUrl_.c_str());
  // Shows just the view and its contents, so that showing the window itself, below or at a later
  // activation, is enough to bring up the page.
  gtk_widget_show_all(GTK_WIDGET(w.view));
  // Started at login with --background: the window exists (the page and its reminders
  // run) but stays hidden until the program is started again.
  if (!hidden_) {
    gtk_widget_show(w.window);
    gtk_window_present(GTK_WINDOW(w.window));
  }
}

// While the loop runs, a call from its own thread quits at once and one from another thread is
// queued for it. G_SOURCE_REMOVE makes the callback run once.
void DesktopApp::quit() {
  g_main_context_invoke(
      nullptr,
      +[](gpointer app) -> gboolean {
        g_application_quit(G_APPLICATION(app));
        return G_SOURCE_REMOVE;
      },
      app_);
}

// "sent" means handed to the main loop, not shown. The service is looked up beforehand because
// g_application_send_notification returns nothing that would tell of a failure.
std::string DesktopApp::notify(const std::string& title, const std::string& body) {
  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app_));
  if (!busNameAvailable(bus, "org.freedesktop.Notifications") && !busNameAvailable(bus, "org.gtk.Notifications"))
    return "unsupported";
  struct Note {
    GApplication* app;
    std::string id, title, body;
  };
  // The strings are copied to the heap because the callback may run after this method has
  // returned; the unique_ptr there frees them. A new id each time, veldo-1, then veldo-2, keeps a
  // notification from replacing the one before.
  auto* note = new Note{G_APPLICATION(app_), "veldo-" + std::to_string(++notificationSeq_), title, body};
  g_main_context_invoke(
      nullptr,
      +[](gpointer data) -> gboolean {
        std::unique_ptr<Note> n(static_cast<Note*>(data));
        GNotification* gn = g_notification_new(n->title.c_str());
        g_notification_set_body(gn, n->body.c_str());
        g_application_send_notification(n->app, n->id.c_str(), gn);
        g_object_unref(gn);
        return G_SOURCE_REMOVE;
      },
      note);
  return "sent";
}

bool DesktopApp::openExternal(const std::string& url) { return isOpenableUrl(url) && spawnDetached({"xdg-open", url}); }

// Asks the file manager over D-Bus first, as it can point out the file itself. Without a bus, or
// with an error or no answer within 3 seconds, xdg-open gets the folder instead: /a for /a/b.txt.
// The path must be absolute, as g_filename_to_uri requires.
bool DesktopApp::revealFile(const std::string& path) {
  std::error_code ec;
  if (path.empty() || path[0] != '/' || !std::filesystem::exists(path, ec)) return false;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) return false;
  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app_));
  bool shown = false;
  if (bus) {
    const gchar* uris[] = {uri, nullptr};
    GError* err = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &err);
    if (reply) {
      shown = true;
      g_variant_unref(reply);
    }
    g_clear_error(&err);
  }
  g_free(uri);
  if (shown) return true;
  return spawnDetached({"xdg-open", std::filesystem::path(path).parent_path().string()});
}

std::optional<bool> DesktopApp::autostartEnabled() { return autostartIsEnabled(autostartEntryPath()); }

bool DesktopApp::setAutostart(bool enabled) {
  std::string entry = autostartEntryPath();
  return enabled ? autostartEnable(entry, currentExecutablePath()) : autostartDisable(entry);
}

void DesktopApp::relaunch() {
  // Set before quit(), which can let run() return on the main thread at once; the caller reads the
  // flag after that and does the restart itself.
  relaunch_ = true;
  quit();
}

}  // namespace veldo::host
