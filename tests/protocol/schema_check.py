"""Checks JSON against the protocol's schemas with jsonschema's draft 2020-12
validator; the validating is the library's, this only feeds it.

  schema_check.py PROTOCOL meta
      Every *.schema.json is a valid draft 2020-12 schema, every job has a
      request and a reply schema, and definitions of one name are the same
      in every file.
  schema_check.py PROTOCOL verdicts
      Reads cases, one JSON object a line: {"schema": "read.request",
      "instance": ...}; writes one line for each: "valid" or "invalid: why".
  schema_check.py PROTOCOL runs FOLDER
      Checks recorded runs, one file each, named JOB.STATUS.ANYTHING.out and
      holding what the run wrote to standard output: with status 0 one
      compact JSON object, no line break after it, valid against the job's
      reply schema; with any other status nothing at all; and every status
      one that exit-statuses.json lists for the job. A watch writes lines
      instead: each one compact JSON object valid against watch.line, with
      any status (what it wrote before a failure stands).
"""

import json
import pathlib
import sys

from jsonschema import Draft202012Validator

JOBS = ("check", "recent", "threads", "read", "send", "watch")
# What each job answers with: one reply, or a line at a time.
ANSWER = {job: "reply" for job in JOBS} | {"watch": "line"}
DRAFT = "https://json-schema.org/draft/2020-12/schema"


def load(path):
    def refuse(constant):
        raise ValueError(f"{constant} is no JSON")

    return json.loads(path.read_text(encoding="utf-8"), parse_constant=refuse)


def validators(protocol):
    found = {}
    for path in sorted(protocol.glob("*.schema.json")):
        schema = load(path)
        found[path.name[: -len(".schema.json")]] = Draft202012Validator(schema)
    return found


def first_error(validator, instance):
    errors = sorted(validator.iter_errors(instance), key=lambda e: list(e.path))
    if not errors:
        return None
    where = "/".join(str(part) for part in errors[0].path)
    return f"{where or '(top)'}: {errors[0].message}"


def meta(protocol):
    problems = []
    definitions = {}
    for path in sorted(protocol.glob("*.schema.json")):
        schema = load(path)
        if schema.get("$schema") != DRAFT:
            problems.append(f"{path.name}: $schema is not {DRAFT}")
        for error in Draft202012Validator(Draft202012Validator.META_SCHEMA).iter_errors(schema):
            problems.append(f"{path.name}: {error.message}")
        for name, definition in schema.get("$defs", {}).items():
            seen = definitions.setdefault(name, (path.name, definition))
            if seen[1] != definition:
                problems.append(f"{path.name}: $defs/{name} differs from {seen[0]}'s")
    names = {path.name for path in protocol.glob("*.schema.json")}
    for job in JOBS:
        for side in ("request", ANSWER[job]):
            if f"{job}.{side}.schema.json" not in names:
                problems.append(f"no {job}.{side}.schema.json")
    return problems


def verdicts(protocol):
    known = validators(protocol)
    for line in sys.stdin:
        if not line.strip():
            continue
        case = json.loads(line)
        error = first_error(known[case["schema"]], case["instance"])
        print("valid" if error is None else f"invalid: {error}", flush=False)
    return []


def lines(validator, path, out):
    problems = []
    text = out.decode()
    if text and not text.endswith("\n"):
        problems.append(f"{path.name}: its last line is cut short")
    for number, line in enumerate(text.splitlines(), 1):
        try:
            value = json.loads(line)
        except ValueError as error:
            problems.append(f"{path.name}:{number}: not JSON: {error}")
            continue
        if json.dumps(value, ensure_ascii=False, separators=(",", ":")) != line:
            problems.append(f"{path.name}:{number}: not one compact JSON object")
        error = first_error(validator, value)
        if error is not None:
            problems.append(f"{path.name}:{number}: {error}")
    return problems


def runs(protocol, folder):
    known = validators(protocol)
    table = load(protocol / "exit-statuses.json")["statuses"]
    allowed = {job: {row["status"] for row in table if job in row["jobs"]} for job in JOBS}
    problems = []
    counts = {}
    for path in sorted(pathlib.Path(folder).glob("*.out")):
        job, status = path.name.split(".")[:2]
        status = int(status)
        counts[(job, status)] = counts.get((job, status), 0) + 1
        out = path.read_bytes()
        if status not in allowed.get(job, ()):
            problems.append(f"{path.name}: status {status} is not listed for {job}")
        if ANSWER.get(job) == "line":
            problems += lines(known["watch.line"], path, out)
            continue
        if status != 0:
            if out:
                problems.append(f"{path.name}: status {status} with output")
            continue
        try:
            reply = load(path)
        except ValueError as error:
            problems.append(f"{path.name}: not JSON: {error}")
            continue
        compact = json.dumps(reply, ensure_ascii=False, separators=(",", ":"))
        if not isinstance(reply, dict) or out.endswith(b"\n") or len(compact) != len(out.decode()):
            problems.append(f"{path.name}: not one compact JSON object")
        error = first_error(known[f"{job}.reply"], reply)
        if error is not None:
            problems.append(f"{path.name}: {error}")
    for (job, status), count in sorted(counts.items()):
        print(f"{job} status {status}: {count} runs")
    if not counts:
        print(f"no runs recorded in {folder}")
    return problems


def main(argv):
    protocol = pathlib.Path(argv[1])
    command = argv[2] if len(argv) > 2 else ""
    if command == "meta" and len(argv) == 3:
        problems = meta(protocol)
    elif command == "verdicts" and len(argv) == 3:
        problems = verdicts(protocol)
    elif command == "runs" and len(argv) == 4:
        problems = runs(protocol, argv[3])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
