#!/usr/bin/python3
"""Reads a message as a mail reader would (Python's email package, default policy) and prints
its headers, text and attachments as JSON:

    leer_mensaje.py FILE.eml
"""
import email
import email.policy
import hashlib
import json
import sys

with open(sys.argv[1], "rb") as f:
    m = email.message_from_binary_file(f, policy=email.policy.default)
out = {h: str(m[h]) for h in ("From", "Reply-To", "To", "Subject") if m[h] is not None}
out["from_addresses"] = [[a.display_name, a.addr_spec] for a in m["From"].addresses] \
    if m["From"] is not None else []
out["defects"] = [type(d).__name__ for d in m.defects]
body = m.get_body(preferencelist=("plain",))
out["text"] = body.get_content() if body is not None else None
out["attachments"] = [{"filename": p.get_filename(),
                       "size": len(p.get_content()),
                       "sha256": hashlib.sha256(p.get_content()).hexdigest()}
                      for p in m.iter_attachments()]
print(json.dumps(out, ensure_ascii=False))
