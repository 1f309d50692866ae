// Web pages of the product by number (1-51): their addresses, opened in the browser.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t URL_PAGES = 51;

// The page's address (8-bit) into the buffer; returns its length.
size_t UrlGet(uint32_t page, size_t size, char buffer[]);
void   UrlOpenId(uint32_t page);
