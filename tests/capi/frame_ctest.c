/* The C frame: containers of callbacks, the built-in property bag, errors and ox_raise. */
#include <orvalisx.h>
#include <stdio.h>
#include <string.h>

#include "check.h"

/* A host's own container: a one-entry store and a log of what it was told. */
typedef struct host_store {
  double sort_order;
  int has_sort_order;
  char changed[64];
  char written[64];
  int32_t raise_on_read;
} host_store;

static void host_read(void* ctx, const char* name, const ox_variant* default_value, ox_variant* value) {
  host_store* store = ctx;
  CHECK(default_value->type == OX_VARIANT_INTEGER && default_value->number == 0.0);
  if (store->raise_on_read != 0) {
    ox_raise(store->raise_on_read);
    return;
  }
  if (strcmp(name, "SortOrder") == 0 && store->has_sort_order) {
    value->type = OX_VARIANT_LONG;
    value->number = store->sort_order;
  }
}

static void host_write(void* ctx, const char* name, const ox_variant* value, const ox_variant* default_value) {
  host_store* store = ctx;
  CHECK(value->type == OX_VARIANT_LONG && default_value->type == OX_VARIANT_INTEGER);
  snprintf(store->written, sizeof store->written, "%s=%g", name, value->number);
}

static void host_changed(void* ctx, const char* name) {
  host_store* store = ctx;
  strncat(store->changed, name, sizeof store->changed - strlen(store->changed) - 1);
}

static void callback_container(void) {
  host_store store = {0};
  ox_container_callbacks callbacks = {&store, host_read, host_write, host_changed, NULL, NULL};
  ox_container* container = NULL;
  CHECK_ERR(0, ox_container_create(&callbacks, &container));
  ox_sortx* sorter = NULL;
  CHECK_ERR(0, ox_sortx_create(container, &sorter));

  CHECK_ERR(0, ox_sortx_set_SortOrder(sorter, 1));
  CHECK(strcmp(store.changed, "SortOrder") == 0);
  CHECK_ERR(0, ox_sortx_save(sorter));
  CHECK(strcmp(store.written, "SortOrder=1") == 0);

  /* Load: a missing key gives 0, a stored one its value, a Double is rounded. */
  CHECK_ERR(0, ox_sortx_load(sorter));
  int32_t order = -1;
  CHECK_ERR(0, ox_sortx_get_SortOrder(sorter, &order));
  CHECK(order == 0);
  store.has_sort_order = 1;
  store.sort_order = 1.0;
  CHECK_ERR(0, ox_sortx_load(sorter));
  CHECK_ERR(0, ox_sortx_get_SortOrder(sorter, &order));
  CHECK(order == 1);
  /* A stored value that does not fit a Long is the overflow error. */
  store.sort_order = 1e10;
  CHECK_ERR(OX_ERR_OVERFLOW, ox_sortx_load(sorter));
  CHECK(strcmp(ox_last_error_description(), "Overflow") == 0);

  /* A callback that raises makes the event fail with that number. */
  store.raise_on_read = 1234;
  CHECK_ERR(1234, ox_sortx_load(sorter));
  CHECK(strlen(ox_last_error_description()) > 0);
  CHECK_ERR(0, ox_sortx_get_SortOrder(sorter, &order));
  CHECK(order == 1);
  CHECK(strcmp(ox_last_error_description(), "") == 0);

  /* A container of callbacks has no built-in bag. */
  size_t length = 0;
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_container_save_buffer(container, NULL, 0, &length));
  ox_sortx_destroy(sorter);
  ox_container_destroy(container);
}

/* Saves a SortX with SortOrder 1 into a new standalone container. */
static ox_container* saved_document(void) {
  ox_container* document = NULL;
  CHECK_ERR(0, ox_container_create_standalone(&document));
  ox_sortx* sorter = NULL;
  CHECK_ERR(0, ox_sortx_create(document, &sorter));
  CHECK_ERR(0, ox_sortx_set_SortOrder(sorter, 1));
  CHECK_ERR(0, ox_sortx_save(sorter));
  ox_sortx_destroy(sorter);
  return document;
}

static int32_t reloaded_sort_order(ox_container* document) {
  ox_sortx* sorter = NULL;
  int32_t order = -1;
  CHECK_ERR(0, ox_sortx_create(document, &sorter));
  CHECK_ERR(0, ox_sortx_get_SortOrder(sorter, &order));
  CHECK(order == 0); /* a new instance ignores the store */
  CHECK_ERR(0, ox_sortx_load(sorter));
  CHECK_ERR(0, ox_sortx_get_SortOrder(sorter, &order));
  ox_sortx_destroy(sorter);
  return order;
}

static void property_bag_in_memory(void) {
  ox_container* document = saved_document();
  size_t length = 0;
  CHECK_ERR(0, ox_container_save_buffer(document, NULL, 0, &length));
  CHECK(length > 0);
  char small[4] = "xyz";
  CHECK_ERR(OX_ERR_SUBSCRIPT, ox_container_save_buffer(document, small, sizeof small, &length));
  CHECK(strcmp(small, "xyz") == 0);
  char text[256];
  CHECK(length < sizeof text);
  CHECK_ERR(0, ox_container_save_buffer(document, text, length + 1, &length));
  CHECK(strlen(text) == length && strstr(text, "SortOrder") != NULL);

  ox_container* reopened = NULL;
  CHECK_ERR(0, ox_container_create_standalone(&reopened));
  CHECK_ERR(0, ox_container_load_buffer(reopened, text, length));
  CHECK(reloaded_sort_order(reopened) == 1);

  /* A malformed text is error 321 and leaves the bag as it was. */
  CHECK_ERR(OX_ERR_INVALID_FILE_FORMAT, ox_container_load_buffer(reopened, "no tabs here\n", 13));
  CHECK(strstr(ox_last_error_description(), "line 1") != NULL);
  CHECK(reloaded_sort_order(reopened) == 1);

  ox_variant value;
  ox_variant zero = {OX_VARIANT_INTEGER, 0.0, NULL};
  ox_variant greeting = {OX_VARIANT_STRING, 0.0, "gr\xC3\xBC\xC3\x9F"};
  CHECK_ERR(0, ox_container_write_property(reopened, "greeting", &greeting, &zero));
  CHECK_ERR(0, ox_container_read_property(reopened, "greeting", &zero, &value));
  CHECK(value.type == OX_VARIANT_STRING && strcmp(value.text, greeting.text) == 0);
  CHECK_ERR(0, ox_container_clear_properties(reopened));
  CHECK_ERR(0, ox_container_read_property(reopened, "SortOrder", &zero, &value));
  CHECK(value.type == OX_VARIANT_INTEGER && value.number == 0.0);
  ox_container_destroy(reopened);
  ox_container_destroy(document);
}

static void property_bag_in_a_file(void) {
  const char* path = "capi_frame_ctest.properties";
  ox_container* document = saved_document();
  CHECK_ERR(0, ox_container_save_file(document, path));
  ox_container* reopened = NULL;
  CHECK_ERR(0, ox_container_create_standalone(&reopened));
  CHECK_ERR(0, ox_container_load_file(reopened, path));
  CHECK(reloaded_sort_order(reopened) == 1);
  remove(path);
  CHECK_ERR(OX_ERR_FILE_NOT_FOUND, ox_container_load_file(reopened, path));
  CHECK(strstr(ox_last_error_description(), path) != NULL);
  CHECK_ERR(OX_ERR_PATH_FILE_ACCESS, ox_container_save_file(document, "no-such-directory/x.properties"));
  ox_container_destroy(reopened);
  ox_container_destroy(document);
}

/* Controls created with NULL use the thread's own container. */
static void thread_container(void) {
  ox_container* own = ox_thread_container();
  CHECK(own == ox_thread_container());
  ox_sortx* sorter = NULL;
  CHECK_ERR(0, ox_sortx_create(NULL, &sorter));
  CHECK_ERR(0, ox_sortx_set_SortOrder(sorter, 1));
  CHECK_ERR(0, ox_sortx_save(sorter));
  ox_variant zero = {OX_VARIANT_INTEGER, 0.0, NULL};
  ox_variant value;
  CHECK_ERR(0, ox_container_read_property(own, "SortOrder", &zero, &value));
  CHECK(value.type == OX_VARIANT_LONG && value.number == 1.0);
  ox_container_destroy(own); /* does nothing */
  CHECK_ERR(0, ox_container_read_property(ox_thread_container(), "SortOrder", &zero, &value));
  CHECK(value.number == 1.0);
  ox_sortx_destroy(sorter);
}

static void failed_create(void) {
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_sortx_create(NULL, NULL));
  CHECK(strstr(ox_last_error_description(), "Invalid procedure call") != NULL);
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_container_create(NULL, NULL));
  ox_container* container = NULL;
  ox_variant bad = {99, 0.0, NULL};
  CHECK_ERR(0, ox_container_create_standalone(&container));
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_container_write_property(container, "x", &bad, &bad));
  ox_container_destroy(container);
}

int main(void) {
  callback_container();
  property_bag_in_memory();
  property_bag_in_a_file();
  thread_container();
  failed_create();
  return CHECK_DONE();
}
