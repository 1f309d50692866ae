"""Reads the generator's output for test servers and checks: tables, string texts, records.

    data = ContentData(out_dir)
    data.tables["skills"][12]["name"]       # any table by its JSON name
    data.text(2501, 3)                        # "#2501/3 %num1% %num2%"
    data.secured_value(id)                    # the id's 64-bit value, or None when not secured
    data.string_file(language, index)         # the bytes of a string file
    data.record_text(language, id)            # the text its record holds, deciphered
"""
import json
import os

from formats import strrec


class ContentData:
    def __init__(self, out_dir, profile="test"):
        self.out = out_dir
        # The play profile's string files lie in a folder of their own (strings.py).
        self.strings_dir = os.path.join(out_dir, "strings") if profile == "test" else os.path.join(out_dir, profile, "strings")
        with open(os.path.join(out_dir, "data", "tables.json"), encoding="utf-8") as f:
            self.tables = json.load(f)
        with open(os.path.join(out_dir, "data", "strings.json"), encoding="utf-8") as f:
            self.strings = json.load(f)
        self.values = {int(k): int(v, 16) for k, v in self.strings["securedValues"].items()}

    def text(self, text_id, language):
        s = self.strings
        if text_id >= s["ids"]:
            return ""
        fixed = s["fixedTexts"].get(str(text_id))
        if fixed is not None:
            return fixed
        head = f"#{text_id}" if language == 0 else f"#{text_id}/{language}"
        tokens = []
        for k in s["parameterSlots"].get(str(text_id), []):
            token = f"%num{k}%" if k <= 6 else f"%str{(k - 7) % 3 + 1}%"
            if token not in tokens:
                tokens.append(token)
        return " ".join([head] + tokens)

    def secured_value(self, text_id):
        return self.values.get(text_id)

    def string_file_id(self, language, index):
        return self.tables["language_files"][str(language)][index]

    def string_file(self, language, index):
        path = os.path.join(self.strings_dir, str(language), f"{self.string_file_id(language, index)}.str")
        with open(path, "rb") as f:
            return f.read()

    def records(self, language, index):
        """(id, size, base, bits, body) of every record of a string file."""
        data = self.string_file(language, index)
        pos, out = 0, []
        for text_id in range(index * self.strings["perFile"], (index + 1) * self.strings["perFile"]):
            size, base, bits, body = strrec.parse(data, pos)
            out.append((text_id, size, base, bits, body))
            pos += size
        if pos != len(data):
            raise ValueError(f"file {index} of language {language} has {len(data) - pos} bytes after its records")
        return out

    def decipher(self, text_id, body):
        value = self.secured_value(text_id)
        if value is None:
            return body
        # The cipher comes from python3-cryptography: imported only by the users that decipher.
        from strings import cipher_key, rc4
        return rc4(cipher_key(value), body)
