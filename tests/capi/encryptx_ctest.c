/* EncryptX through the C interface: round trip, refused keys, short buffers. */
#include <orvalisx.h>
#include <string.h>

#include "check.h"

int main(void) {
  ox_encryptx* cipher = NULL;
  CHECK_ERR(0, ox_encryptx_create(NULL, &cipher));
  const char* plain = "Caf\xC3\xA9 at 9 \xE2\x82\xAC";  /* "Café at 9 €": code page 1252 has both */
  char text[OX_ENCRYPT_CAPACITY(6, 16)];
  strcpy(text, plain);
  int16_t result = 0;

  CHECK_ERR(0, ox_encryptx_encrypt(cipher, "Secret", text, sizeof text, -1, &result));
  CHECK(result == OX_TRUE);
  CHECK(strcmp(text, plain) != 0);
  char cipher_text[sizeof text];
  strcpy(cipher_text, text);

  /* A wrong key leaves the text alone; the key check ignores letter case, so
   * a key with the same code sum and other cases restores the text. */
  CHECK_ERR(0, ox_encryptx_encrypt(cipher, "Secrex", text, sizeof text, 0, &result));
  CHECK(result == OX_FALSE && strcmp(text, cipher_text) == 0);
  CHECK_ERR(0, ox_encryptx_encrypt(cipher, "sEcret", text, sizeof text, 0, &result));
  CHECK(result == OX_TRUE && strcmp(text, plain) == 0);

  /* Invalid UTF-8 is refused like a character outside the code page. */
  char broken[16] = "ab\xC3";
  CHECK_ERR(0, ox_encryptx_encrypt(cipher, "k", broken, sizeof broken, -1, &result));
  CHECK(result == OX_FALSE && strcmp(broken, "ab\xC3") == 0);

  /* The cipher text does not fit: error 9, the text unchanged. */
  char small[6] = "hello";
  CHECK_ERR(OX_ERR_SUBSCRIPT, ox_encryptx_encrypt(cipher, "key", small, sizeof small, -1, &result));
  CHECK(strcmp(small, "hello") == 0);
  CHECK_ERR(OX_ERR_INVALID_CALL, ox_encryptx_encrypt(cipher, NULL, small, sizeof small, -1, &result));
  ox_encryptx_destroy(cipher);
  return CHECK_DONE();
}
