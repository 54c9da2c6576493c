#pragma once
#include <string>

// Rules the handlers apply to the service's answers before reading them.

// An answer that ends with a chunk trailer "0\r\n" and two more characters loses those
// five characters: when the last "0\r\n" starts at k and the text is k + 5 long, the text
// becomes its first k characters. Anything else is left unchanged.
std::string CutTrailer(const std::string& answer);

// Whether an answer is worth reading: non-empty, and it begins with "{" or ends with "}".
bool PassesAnswerGate(const std::string& answer);

// One enciphered answer field (hexadecimal DES-CBC) as plain text, up to its first zero
// byte; empty when it does not decipher or is longer than 2032 hexadecimal digits.
std::string DecryptResponseValue(const std::string& hex);

// The service's "\uXXXX" escapes decoded into the ANSI code page.
std::string DecodeEscapes(const std::string& text);
