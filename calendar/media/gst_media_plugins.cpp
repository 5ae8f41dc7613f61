/*
 * Queries GStreamer, initialised once in the constructor, for whether a named element exists and
 * whether some audio sink can open. When initialisation failed, both queries answer false.
 */
#include "calendar/media/gst_media_plugins.h"

#include <gst/gst.h>

namespace pemika {

GstMediaPlugins::GstMediaPlugins() : m_started(gst_init_check(nullptr, nullptr, nullptr)) {}

bool GstMediaPlugins::HasElement(const QString& name) {
    if (!m_started)
        return false;
    GstElementFactory* factory = gst_element_factory_find(name.toUtf8().constData());
    if (!factory)
        return false;
    // The factory lookup takes a reference; only its existence matters, so the reference is
    // dropped at once.
    gst_object_unref(factory);
    return true;
}

bool GstMediaPlugins::AudioOutputOpens() {
    if (!m_started)
        return false;
    GList* sinks = gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_SINK | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO, GST_RANK_MARGINAL);
    // Sinks of marginal rank and above are tried from the highest rank down, and the loop stops at
    // the first one that reaches READY.
    sinks = g_list_sort(sinks, gst_plugin_feature_rank_compare_func);
    bool opens = false;
    for (GList* item = sinks; item && !opens; item = item->next) {
        GstElement* sink = gst_element_factory_create(static_cast<GstElementFactory*>(item->data), nullptr);
        if (!sink)
            continue;
        // Going to READY opens the device or connects to the server, and no further: nothing
        // is heard.
        opens = gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
        // Each sink is returned to NULL before it is released, whether or not READY succeeded,
        // which closes any device it opened.
        gst_element_set_state(sink, GST_STATE_NULL);
        gst_object_unref(sink);
    }
    gst_plugin_feature_list_free(sinks);
    return opens;
}

} // namespace pemika
