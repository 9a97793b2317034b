#include "platform/audio/sdl_output.h"

#include <string>

#include <SDL.h>

namespace platform::audio {
namespace {

// SDL's audio subsystem for as long as this lives, started with `driver` (null: SDL's pick).
class SdlAudioDriver {
public:
    explicit SdlAudioDriver(const char* driver) {
        // Over any SDL_AUDIODRIVER in the environment: it is the driver that just failed.
        if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
        _running = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    ~SdlAudioDriver() {
        if (_running) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SdlAudioDriver(const SdlAudioDriver&) = delete;
    SdlAudioDriver& operator=(const SdlAudioDriver&) = delete;
    bool running() const { return _running; }

private:
    bool _running = false;
};

class SdlOutput final : public AudioOutput {
public:
    SdlOutput(AudioDevice& mix, const char* driver) : _mix(&mix), _driver(driver) {
        if (!_driver.running()) return;
        SDL_AudioSpec want{};
        want.freq = 48000;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 512;  // about 11 ms: short enough for the engine note to follow the revs
        want.callback = &SdlOutput::Fill;
        want.userdata = this;
        SDL_AudioSpec have{};
        // SDL converts the format and channels if the card differs; only the rate is taken as given.
        _id = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                  SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
        if (_id == 0) return;
        _rate = have.freq;
        _name = std::string("sdl:") + SDL_GetCurrentAudioDriver();
    }
    ~SdlOutput() override {
        if (_id != 0) SDL_CloseAudioDevice(_id);  // returns once SDL's audio thread has stopped
    }
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

    bool opened() const { return _id != 0; }
    std::string_view name() const override { return _name; }
    int sampleRate() const override { return _rate; }
    void Start() override { SDL_PauseAudioDevice(_id, 0); }
    // A removed device is stopped for good (SDL_AUDIODEVICEREMOVED is sent as it happens).
    bool lost() const override { return SDL_GetAudioDeviceStatus(_id) == SDL_AUDIO_STOPPED; }
    void Advance(float) override {}  // SDL's thread pulls buffers on the card's clock

private:
    static void Fill(void* self, Uint8* stream, int bytes) {
        auto* out = static_cast<SdlOutput*>(self);
        const auto count = static_cast<std::size_t>(bytes) / sizeof(float);
        out->_mix->Render(std::span(reinterpret_cast<float*>(stream), count), out->_rate);
    }

    AudioDevice* _mix;
    SdlAudioDriver _driver;
    SDL_AudioDeviceID _id = 0;
    int _rate = 48000;
    std::string _name;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenSdlOutput(AudioDevice& mix, bool firstTime, std::vector<std::string>& warnings) {
    auto output = std::make_unique<SdlOutput>(mix, nullptr);
    if (output->opened()) return output;
    if (!firstTime) return nullptr;
    warnings.push_back(std::string("Audio: no sound device (") + SDL_GetError() + "); using SDL's dummy driver");
    output.reset();  // SDL's audio must stop before it restarts on another driver
    output = std::make_unique<SdlOutput>(mix, "dummy");
    if (output->opened()) return output;
    warnings.push_back(std::string("Audio: SDL's dummy driver failed too (") + SDL_GetError() + "); sound is off");
    return nullptr;
}

}  // namespace platform::audio
